// Messages, model reading and argument checks shared by the commands.
#include "cli/Tool.h"

#include "model/ObjModel.h"

#include <cmath>
#include <iostream>

std::string printable(std::string_view text)
{
    static const char HEX[] = "0123456789abcdef";
    std::string result;
    result.reserve(text.size());
    for (const char c : text)
    {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\r')
            result += "\\r";
        else if (byte == '\n')
            result += "\\n";
        else if (byte < 0x20 || byte == 0x7F)
            result.append("\\x").append(1, HEX[byte >> 4]).append(1, HEX[byte & 0xF]);
        else
            result += c;
    }
    return result;
}

void printError(const std::string& message)
{
    std::cerr << "objmodel: " << printable(message) << std::endl;
}

void printWarning(const std::string& message)
{
    std::cerr << "objmodel: warning: " << printable(message) << std::endl;
}

int finishOutput()
{
    std::cout.flush();
    if (std::cout.good())
        return EXIT_OK;
    printError("Failed to write to standard output.");
    return EXIT_FILE_FAILED;
}

bool readModel(const std::string& path, ObjModel& model, std::string& message)
{
    // The model keeps its last message across a successful read, so a message that differs
    // from the fresh model's is one this read left.
    const std::string untouched = model.errorMessage;
    const bool accepted = model.read(path.c_str());
    message = accepted && model.errorMessage == untouched ? std::string() : model.errorMessage;
    return accepted;
}

bool readModelReporting(const std::string& path, ObjModel& model, std::string& warning)
{
    if (!readModel(path, model, warning))
    {
        printError(warning);
        warning.clear();
        return false;
    }
    if (!warning.empty())
        printWarning(warning);
    return true;
}

bool parseFiniteFloat(const std::string& text, float& value)
{
    double number = 0;
    if (!CLI::detail::lexical_cast(text, number) || !std::isfinite(number))
        return false;
    value = static_cast<float>(number);
    return std::isfinite(value);
}

const CLI::Validator FINITE_NUMBER(
    [](std::string& text) {
        float value = 0;
        return parseFiniteFloat(text, value) ? std::string() : "not a finite number: " + text;
    },
    "");

const CLI::Validator ANGLE_DEGREES(
    [](std::string& text) {
        float value = 0;
        if (!parseFiniteFloat(text, value) || value < 0 || value > 180)
            return "not an angle from 0 to 180 degrees: " + text;
        return std::string();
    },
    "");
