#pragma once
// TODO(reader): atof- and stoi-exact number conversion
