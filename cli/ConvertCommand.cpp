// objmodel convert IN OUT [options]: reads IN, welds and smooths it in the order the options
// are given, and writes OUT with its material library, transformed by the translations,
// rotations and scalings in the order given.
// It loses no data: it refuses an OUT or an OUT library that would replace IN or a library
// that IN names, and the library's write replaces nothing unless both files are complete.
#include "cli/Tool.h"
#include "math/Matrix4.h"
#include "model/ObjModel.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace fs = std::filesystem;

namespace
{
struct ConvertOptions
{
    std::string inPath;
    std::string outPath;
    int weldCount = 0;
    std::vector<float> smoothDegrees;
    bool texCoords = false;
    std::vector<float> translations;     // x, y, z per --translate
    std::vector<std::string> rotations;  // axis, degrees per --rotate, as written
    std::vector<float> rotationDegrees;  // the degrees of each rotation
    std::vector<float> scales;
    // The options as the command line gave them, one entry per value (per occurrence for
    // flags): the order in which processing and transforms apply.
    std::vector<const CLI::Option*> order;
};

struct NamedOptions
{
    CLI::Option* weld;
    CLI::Option* smooth;
    CLI::Option* translate;
    CLI::Option* rotate;
    CLI::Option* scale;
};

// Whether two paths name one file: compared as files (device and inode, so that links and
// different spellings are seen through) where both exist, else by where they would be.
bool isSameFile(const std::string& a, const std::string& b)
{
    std::error_code error;
    const bool aExists = fs::exists(a, error);
    const bool bExists = fs::exists(b, error);
    if (aExists && bExists)
        return fs::equivalent(a, b, error);
    if (aExists != bExists)
        return false;
    const fs::path whereA = fs::weakly_canonical(fs::absolute(a, error), error);
    const fs::path whereB = fs::weakly_canonical(fs::absolute(b, error), error);
    return !error && whereA == whereB;
}

// The reason to refuse writing OUT, or nothing: OUT or the library written beside it would
// replace IN or a library that IN names (model, read from IN, knows them all).
std::optional<std::string> refusal(const ObjModel& model, const std::string& inPath,
                                   const std::string& outPath)
{
    struct Source
    {
        std::string path;
        const char* what;
    };
    std::vector<Source> sources = {{inPath, "the input file"}};
    for (const std::string& library : model.mtlLibraryPaths)
        sources.push_back({library, "a material library of the input"});

    const std::string outLibrary = ObjModel::mtlPathFor(outPath);
    const Source targets[] = {{outPath, "The output file"},
                              {outLibrary, "The output's material library"}};
    for (const Source& target : targets)
    {
        for (const Source& source : sources)
        {
            if (isSameFile(target.path, source.path))
                return std::string(target.what) + " " + target.path + " would replace " +
                       source.what + " " + source.path + "; nothing was written.";
        }
    }
    return std::nullopt;
}

// Applies the processing options in the order given and builds the transform in the same
// order; nullopt when no transform option was given, so positions and normals go out as
// stored.
std::optional<Matrix4> process(ObjModel& model, const ConvertOptions& options,
                               const NamedOptions& named)
{
    std::optional<Matrix4> transform;
    std::size_t smoothIndex = 0, translateIndex = 0, rotateIndex = 0, scaleIndex = 0;
    for (const CLI::Option* option : options.order)
    {
        if (option == named.weld)
            model.weldVertices();
        else if (option == named.smooth)
            model.smoothNormals(options.smoothDegrees[smoothIndex++]);
        // A translation's or rotation's values come one entry each: it applies at the last.
        else if (option == named.translate && ++translateIndex % 3 == 0)
        {
            const float* t = &options.translations[translateIndex - 3];
            transform.emplace(transform.value_or(Matrix4())).translate(t[0], t[1], t[2]);
        }
        else if (option == named.rotate && ++rotateIndex % 2 == 0)
        {
            const std::string& axis = options.rotations[rotateIndex - 2];
            const float degrees = options.rotationDegrees[rotateIndex / 2 - 1];
            Matrix4& m = transform.emplace(transform.value_or(Matrix4()));
            if (axis == "x")
                m.rotateX(degrees);
            else if (axis == "y")
                m.rotateY(degrees);
            else
                m.rotateZ(degrees);
        }
        else if (option == named.scale)
            transform.emplace(transform.value_or(Matrix4())).scale(options.scales[scaleIndex++]);
    }
    return transform;
}

int runConvert(const ConvertOptions& options, const NamedOptions& named)
{
    ObjModel model;
    std::string warning;
    if (!readModelReporting(options.inPath, model, warning))
        return EXIT_FILE_FAILED;
    if (const std::optional<std::string> reason = refusal(model, options.inPath, options.outPath))
    {
        printError(*reason);
        return EXIT_FILE_FAILED;
    }

    const std::optional<Matrix4> transform = process(model, options, named);
    if (!model.write(options.outPath.c_str(), options.texCoords, transform ? &*transform : nullptr))
    {
        printError(model.errorMessage);
        return EXIT_FILE_FAILED;
    }
    return EXIT_OK;
}

// A scale of 0 would collapse the model to a point and its normals to nothing.
const CLI::Validator SCALE_FACTOR(
    [](std::string& text) {
        float value = 0;
        if (!parseFiniteFloat(text, value))
            return "not a finite number: " + text;
        return value == 0 ? "a scale of 0 would collapse the model to a point" : std::string();
    },
    "");

// Checks what a per-value option check cannot: whole occurrences and the rotation axes.
void checkTransformArguments(ConvertOptions& options)
{
    if (options.translations.size() % 3 != 0)
        throw CLI::ArgumentMismatch("--translate needs three numbers: X Y Z");
    if (options.rotations.size() % 2 != 0)
        throw CLI::ArgumentMismatch("--rotate needs an axis and an angle: x|y|z DEG");
    for (std::size_t i = 0; i < options.rotations.size(); i += 2)
    {
        const std::string& axis = options.rotations[i];
        if (axis != "x" && axis != "y" && axis != "z")
            throw CLI::ValidationError("--rotate", "the axis is x, y or z, not " + axis);
        float degrees = 0;
        if (!parseFiniteFloat(options.rotations[i + 1], degrees))
            throw CLI::ValidationError("--rotate",
                                       "not a finite number: " + options.rotations[i + 1]);
        options.rotationDegrees.push_back(degrees);
    }
}
}  // namespace

Command addConvertCommand(CLI::App& tool)
{
    auto options = std::make_shared<ConvertOptions>();
    auto named = std::make_shared<NamedOptions>();
    CLI::App* parser = tool.add_subcommand(
        "convert",
        "Read IN, weld and/or smooth it in the order given, and write OUT with its material "
        "library (OUT with its extension replaced by .mtl), transformed by the options in the "
        "order given. Existing files are replaced only once both are written completely.");
    parser->add_option("IN", options->inPath, "OBJ file to read")->required();
    parser->add_option("OUT", options->outPath, "OBJ file to write")->required();

    // Each value of a repeatable option takes exactly its own arguments, never the next
    // positional one.
    auto repeatable = [](CLI::Option* option, int valuesEach) {
        return option->expected(valuesEach)
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
            ->allow_extra_args(false);
    };
    named->weld = parser->add_flag("--weld", options->weldCount,
                                   "Merge vertices equal in position, normal and texture "
                                   "coordinate");
    named->smooth = repeatable(
        parser->add_option("--smooth", options->smoothDegrees,
                           "Regenerate the normals: faces meeting at less than DEG share "
                           "smoothed normals, others stay flat"),
        1);
    named->smooth->check(ANGLE_DEGREES)->option_text("DEG");
    parser->add_flag("--texcoords", options->texCoords,
                     "Write texture coordinates too (left out otherwise)");
    named->translate =
        repeatable(parser->add_option("--translate", options->translations, "Move by X Y Z"), 3);
    named->translate->check(FINITE_NUMBER)->option_text("X Y Z");
    named->rotate = repeatable(
        parser->add_option("--rotate", options->rotations,
                           "Turn by DEG degrees about the x, y or z axis (right-handed)"),
        2);
    named->rotate->option_text("x|y|z DEG");
    named->scale = repeatable(parser->add_option("--scale", options->scales, "Scale by S"), 1);
    named->scale->check(SCALE_FACTOR)->option_text("S");

    parser->callback([options, parser] {
        checkTransformArguments(*options);
        options->order.assign(parser->parse_order().begin(), parser->parse_order().end());
    });
    return {parser, [options, named] { return runConvert(*options, *named); }};
}
