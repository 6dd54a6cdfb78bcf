// Operations that rebuild arrays of a model catch std::bad_alloc where they return to the
// caller, leave the model as it was and say so in errorMessage: nothing throws across the
// library's boundary, and a viewer or tool that asked for more than fits keeps running.
#pragma once

#include <new>
#include <string>

// Sets message to "Out of memory while " + what. If even that cannot be allocated, the
// message becomes "Out of memory.", short enough to be stored without allocating.
inline void reportOutOfMemory(std::string& message, const char* what) noexcept
{
    try
    {
        message = std::string("Out of memory while ") + what;
    }
    catch (const std::bad_alloc&)
    {
        message = "Out of memory.";
    }
}
