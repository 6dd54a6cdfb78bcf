// Messages, model reading and argument checks shared by the commands.
#include "cli/Tool.h"

#include "model/ObjModel.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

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

const char* const STANDARD_STREAM = "-";

int checkInput(const std::string& path)
{
    if (path != STANDARD_STREAM || !isatty(STDIN_FILENO))
        return EXIT_OK;
    printError("Standard input is a terminal: pipe a model into it, or name a file instead of -.");
    return EXIT_USAGE;
}

std::string withReason(const std::string& message, int errorNumber)
{
    return errorNumber == 0 ? message : message + ": " + std::strerror(errorNumber);
}

namespace
{

// All of what descriptor gives until its end; false with errno on a read error.
bool readAll(int descriptor, std::string& bytes)
{
    char buffer[1 << 16];
    for (;;)
    {
        const ssize_t got = read(descriptor, buffer, sizeof buffer);
        if (got == 0)
            return true;
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

// A library of a model read from standard input, as a read of a file finds its libraries:
// a regular file (a FIFO would block, a folder is none), or nothing.
std::optional<std::string> readRegularFile(const std::string& path)
{
    const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return std::nullopt;
    struct stat status;
    std::optional<std::string> bytes;
    if (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode))
    {
        bytes.emplace();
        if (!readAll(descriptor, *bytes))
            bytes.reset();
    }
    close(descriptor);
    return bytes;
}

}  // namespace

bool readModel(const std::string& path, ObjModel& model, std::string& error,
               std::vector<std::string>& warnings)
{
    warnings.clear();
    // The model keeps its last message across a successful read, so a message that differs
    // from the fresh model's is one this read left.
    const std::string untouched = model.errorMessage;
    bool accepted = false;
    if (path == STANDARD_STREAM)
    {
        std::string bytes;
        if (!readAll(STDIN_FILENO, bytes))
        {
            error = withReason("Failed to read standard input", errno);
            return false;
        }
        // Its libraries are looked for where a file's would be, in its folder: the working
        // folder.
        accepted = model.readFromMemory(bytes, "stdin", readRegularFile);
    }
    else
    {
        accepted = model.read(path.c_str());
    }
    if (!accepted)
    {
        error = withReason(model.errorMessage, model.errorNumber);
        return false;
    }
    error.clear();
    if (model.errorMessage != untouched)
        warnings.push_back(model.errorMessage);
    for (const std::string& material : model.missingMaterials)
        warnings.push_back("Undefined material in " + model.fileName + ": " + material);
    if (model.indices.empty())
        warnings.push_back("No triangles in " + model.fileName);
    return true;
}

bool readModelReporting(const std::string& path, ObjModel& model,
                        std::vector<std::string>& warnings)
{
    std::string error;
    if (!readModel(path, model, error, warnings))
    {
        printError(error);
        return false;
    }
    for (const std::string& warning : warnings)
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
