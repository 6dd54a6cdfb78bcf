// objmodel convert IN OUT [options]: reads IN, welds and smooths it in the order the options
// are given, and writes OUT with its material library, transformed by the translations,
// rotations and scalings in the order given. IN - reads standard input, OUT - writes the
// OBJ text to standard output (without a library unless --mtl names its file).
// It loses no data: texture coordinates and vertex colours go out when IN has them, it
// refuses an OUT or an OUT library that would replace IN or a library that IN names, or
// create one that IN names through a link leading nowhere yet, and the library's write
// replaces nothing unless both files are complete.
#include "cli/Tool.h"
#include "math/Matrix4.h"
#include "model/ObjModel.h"
#include "model/OutputFile.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <unordered_map>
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
    bool noTexCoords = false;
    bool exact = false;
    std::string mtlPath;              // --mtl: where the library of an OUT of - goes; "" for none
    std::vector<float> translations;  // x, y, z per --translate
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

// Where a path is, for telling whether writing one path would replace what another names:
// the file itself where one exists (device and inode, so that links and spellings are seen
// through), else the places where the path stands, absolute and with its folders resolved.
struct Place
{
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    // Where no file is: for a target, where the writer creates it (at the path itself, a
    // link that leads nowhere replaced); for a source, the path and, where it is a link,
    // each link it leads through and the place it ends at, where a file created later would
    // be read through the links.
    std::vector<fs::path> places;
};

// Resolves folders once each: the libraries of a file share one, and there may be
// hundreds of thousands of them.
class PlaceFinder
{
public:
    Place find(const std::string& path, bool followLinks)
    {
        Place place;
        struct stat status;
        if (::stat(path.c_str(), &status) == 0)
        {
            place.exists = true;
            place.device = status.st_dev;
            place.inode = status.st_ino;
            return place;
        }
        std::error_code error;
        fs::path at = path;
        // As many links as the system itself follows before it gives up (ELOOP).
        for (int hop = 0; hop < 40; ++hop)
        {
            place.places.push_back(whereStands(at));
            if (!followLinks || !fs::is_symlink(fs::symlink_status(at, error)))
                break;
            const fs::path target = fs::read_symlink(at, error);
            if (error)
                break;
            at = target.is_absolute() ? target : at.parent_path() / target;
        }
        return place;
    }

private:
    // The absolute path of a file that does not exist: its folder resolved, its name kept.
    fs::path whereStands(const fs::path& path)
    {
        std::error_code error;
        const fs::path name = path.filename();
        if (name.empty() || name == "." || name == "..")
            return fs::weakly_canonical(fs::absolute(path, error), error);
        auto known = folders.find(path.parent_path().native());
        if (known == folders.end())
        {
            const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
            known = folders
                        .emplace(path.parent_path().native(),
                                 fs::weakly_canonical(fs::absolute(folder, error), error))
                        .first;
        }
        return known->second / name;
    }

    std::unordered_map<std::string, fs::path> folders;
};

bool wouldReplace(const Place& target, const Place& source)
{
    if (target.exists || source.exists)
        return target.exists && source.exists && target.device == source.device &&
               target.inode == source.inode;
    return std::find(source.places.begin(), source.places.end(), target.places.front()) !=
           source.places.end();
}

// The reason to refuse writing OUT, or nothing: OUT or the library written beside it would
// replace IN or a library that IN names (model, read from IN, knows them all), or create a
// file that IN would read as a library. Standard input and output are no files to compare,
// and an OUT of - has a library only with --mtl.
std::optional<std::string> refusal(const ObjModel& model, const ConvertOptions& options)
{
    PlaceFinder finder;
    struct Target
    {
        std::string path;
        const char* what;
        Place place;
        const std::string* replaced = nullptr;  // the first source it would replace
        const char* replacedWhat = nullptr;
    };
    std::vector<Target> targets;
    if (options.outPath != STANDARD_STREAM)
    {
        targets.push_back(
            {options.outPath, "The output file", finder.find(options.outPath, false)});
        const std::string outLibrary = ObjModel::mtlPathFor(options.outPath);
        targets.push_back(
            {outLibrary, "The output's material library", finder.find(outLibrary, false)});
    }
    else if (!options.mtlPath.empty())
    {
        targets.push_back({options.mtlPath, "The output's material library",
                           finder.find(options.mtlPath, false)});
    }
    // Each source is looked at once, against every target: OUT is reported before its
    // library, each with the first source it would replace.
    auto check = [&](const std::string& source, const char* what) {
        const Place place = finder.find(source, true);
        for (Target& target : targets)
            if (target.replaced == nullptr && wouldReplace(target.place, place))
            {
                target.replaced = &source;
                target.replacedWhat = what;
            }
    };
    if (options.inPath != STANDARD_STREAM)
        check(options.inPath, "the input file");
    for (const std::string& library : model.mtlLibraryPaths)
        check(library, "a material library of the input");
    for (const Target& target : targets)
        if (target.replaced != nullptr)
            return std::string(target.what) + " " + target.path + " would replace " +
                   target.replacedWhat + " " + *target.replaced + "; nothing was written.";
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

// The OBJ text to standard output, the library to --mtl's file when given, named by its
// file name in the "mtllib" line as a written file's library is. The library's file is
// made (under a temporary name) before any text goes out, so that a library that cannot be
// written fails the command before standard output holds a model naming it.
int writeToStandardOutput(ObjModel& model, const ConvertOptions& options,
                          const ObjWriteOptions& writeOptions)
{
    const std::string& mtlPath = options.mtlPath;
    OutputFile libraryFile;
    if (!mtlPath.empty() && (!libraryFile.inspect(mtlPath) || !libraryFile.create()))
    {
        printError(
            withReason("Failed to open a mtl file to save: " + mtlPath, libraryFile.error()));
        return EXIT_FILE_FAILED;
    }
    const std::string mtlName = mtlPath.substr(mtlPath.rfind('/') + 1);
    std::ostringstream library;
    if (!model.write(std::cout, mtlPath.empty() ? nullptr : &library, mtlName, writeOptions))
    {
        printError(model.errorMessage);
        return EXIT_FILE_FAILED;
    }
    const std::string text = library.str();
    if (!mtlPath.empty() && (!libraryFile.write(text.data(), text.size()) ||
                             !libraryFile.finish() || !libraryFile.commit()))
    {
        printError(
            withReason("Failed to write a mtl file to save: " + mtlPath, libraryFile.error()));
        return EXIT_FILE_FAILED;
    }
    return finishOutput();
}

int runConvert(const ConvertOptions& options, const NamedOptions& named)
{
    if (const int status = checkInput(options.inPath))
        return status;
    ObjModel model;
    std::vector<std::string> warnings;
    if (!readModelReporting(options.inPath, model, warnings))
        return EXIT_FILE_FAILED;
    if (const std::optional<std::string> reason = refusal(model, options))
    {
        printError(*reason);
        return EXIT_FILE_FAILED;
    }

    const std::optional<Matrix4> transform = process(model, options, named);
    ObjWriteOptions writeOptions;
    // What IN has goes out: the written library names the textures the coordinates map.
    writeOptions.texCoords = !options.noTexCoords && !model.texCoords.empty();
    writeOptions.transform = transform ? &*transform : nullptr;
    writeOptions.exactNumbers = options.exact;
    if (options.outPath == STANDARD_STREAM)
        return writeToStandardOutput(model, options, writeOptions);
    if (!model.write(options.outPath.c_str(), writeOptions))
    {
        printError(withReason(model.errorMessage, model.errorNumber));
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
    parser->add_option("IN", options->inPath, "OBJ file to read; - reads standard input")
        ->required();
    parser
        ->add_option("OUT", options->outPath,
                     "OBJ file to write; - writes standard output (no library unless --mtl)")
        ->required();

    // Each value of a repeatable option takes exactly its own arguments, never the next
    // positional one.
    auto repeatable = [](CLI::Option* option, int valuesEach) {
        return option->expected(valuesEach)
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
            ->allow_extra_args(false);
    };
    named->weld = parser->add_flag("--weld", options->weldCount,
                                   "Merge vertices equal in position, normal, texture "
                                   "coordinate and colour");
    named->smooth = repeatable(
        parser->add_option("--smooth", options->smoothDegrees,
                           "Regenerate the normals: faces meeting at less than DEG share "
                           "smoothed normals, others stay flat"),
        1);
    named->smooth->check(ANGLE_DEGREES)->option_text("DEG");
    // Texture coordinates go out whenever IN has them; --texcoords, which once asked for
    // them, is still taken.
    CLI::Option* texCoords =
        parser->add_flag("--texcoords", "Write texture coordinates (the default when IN has them)");
    parser->add_flag("--no-texcoords", options->noTexCoords, "Leave texture coordinates out")
        ->excludes(texCoords);
    parser->add_flag("--exact", options->exact,
                     "Write numbers in the shortest form that reads back as the same float, "
                     "instead of 6 significant digits");
    CLI::Option* mtl =
        parser->add_option("--mtl", options->mtlPath,
                           "With OUT -: write the material library to FILE, named by the "
                           "OBJ text's mtllib line");
    mtl->option_text("FILE");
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
        if (!options->mtlPath.empty() && options->outPath != STANDARD_STREAM)
            throw CLI::ValidationError("--mtl", "is for an OUT of -: a file's library goes "
                                                "beside it");
        if (options->mtlPath == STANDARD_STREAM)
            throw CLI::ValidationError("--mtl", "standard output takes the OBJ text");
        options->order.assign(parser->parse_order().begin(), parser->parse_order().end());
    });
    return {parser, [options, named] { return runConvert(*options, *named); }};
}
