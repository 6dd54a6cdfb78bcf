// objmodel info FILE [--angle DEG] [--json]: what the viewer prints about a model at
// start-up, the model summary and the edge counts, for any file; or the same facts as one
// JSON document for scripts.
#include "app/Edges.h"
#include "cli/JsonWriter.h"
#include "cli/Tool.h"
#include "model/ObjModel.h"

#include <iostream>
#include <memory>
#include <vector>

namespace
{
// The viewer's threshold: faces meeting at 70 degrees or more outline the model.
constexpr float DEFAULT_HARD_EDGE_DEGREES = 70.0f;

struct InfoOptions
{
    std::string path;
    float hardEdgeDegrees = DEFAULT_HARD_EDGE_DEGREES;
    bool json = false;
};

void writeMaterial(JsonWriter& json, const ObjMaterial& material)
{
    json.beginObject();
    json.member("name", material.name);
    json.member("texture", material.textureName);
    json.key("ambient");
    json.values(material.ambient, 4);
    json.key("diffuse");
    json.values(material.diffuse, 4);
    json.key("specular");
    json.values(material.specular, 4);
    json.member("shininess", material.shininess);
    json.endObject();
}

// The summary's facts (same counts, same box, groups and materials in the same order), the
// edge counts and what the reader noted without failing.
void writeJson(std::ostream& out, const ObjModel& model, const InfoOptions& options,
               const EdgeCounts& counts, const std::vector<std::string>& warnings)
{
    JsonWriter json(out);
    json.beginObject();
    json.member("file", options.path);
    json.member("triangleCount", model.indices.size() / 3);
    json.member("indexCount", model.indices.size());
    json.member("groupCount", model.groups.size());
    json.member("materialCount", model.materials.size());
    json.member("vertexCount", model.vertices.size() / 3);
    json.member("normalCount", model.normals.size() / 3);
    json.member("texCoordCount", model.texCoords.size() / 2);
    if (!model.colors.empty())
        json.member("colorCount", model.colors.size() / 3);

    // Without vertices the box holds its start values, the largest float and its negative:
    // no box at all.
    json.key("boundingBox");
    if (model.vertices.empty())
    {
        json.null();
    }
    else
    {
        const BoundingBox& box = model.boundingBox;
        const float minimum[3] = {box.minX, box.minY, box.minZ};
        const float maximum[3] = {box.maxX, box.maxY, box.maxZ};
        json.beginObject();
        json.key("min");
        json.values(minimum, 3);
        json.key("max");
        json.values(maximum, 3);
        json.endObject();
    }

    json.key("groups");
    json.beginArray(true);
    for (const ObjGroup& group : model.groups)
    {
        json.beginObject();
        json.member("name", group.name);
        json.member("material", group.materialName);
        json.member("indexCount", group.indexCount);
        json.member("indexOffset", group.indexOffset);
        json.endObject();
    }
    json.endArray();

    json.key("materials");
    json.beginArray(true);
    for (const ObjMaterial& material : model.materials)
        writeMaterial(json, material);
    json.endArray();

    json.key("edges");
    json.beginObject();
    json.member("hardEdgeDegrees", options.hardEdgeDegrees);
    json.member("triangles", counts.triangles);
    json.member("edges", counts.edges);
    json.member("hardEdges", counts.hardEdges);
    json.endObject();

    json.key("warnings");
    json.beginArray(true);
    for (const std::string& warning : warnings)
        json.value(warning);
    json.endArray();
    json.endObject();
}

int runInfo(const InfoOptions& options)
{
    if (const int status = checkInput(options.path))
        return status;
    ObjModel model;
    std::vector<std::string> warnings;
    if (!readModelReporting(options.path, model, warnings))
        return EXIT_FILE_FAILED;

    if (!options.json)
    {
        // Exactly the viewer's console output for this file.
        model.printSummary(std::cout);
        countEdges(model, options.hardEdgeDegrees, std::cout);
        return finishOutput();
    }

    std::ostream discard(nullptr);  // the analysis's console lines, not wanted here
    const EdgeCounts counts = countEdges(model, options.hardEdgeDegrees, discard);
    writeJson(std::cout, model, options, counts, warnings);
    return finishOutput();
}
}  // namespace

Command addInfoCommand(CLI::App& tool)
{
    auto options = std::make_shared<InfoOptions>();
    CLI::App* parser = tool.add_subcommand(
        "info", "Print the model summary and the triangle, edge and hard-edge counts.");
    parser->add_option("FILE", options->path, "OBJ file to read; - reads standard input")
        ->required();
    parser
        ->add_option("--angle", options->hardEdgeDegrees,
                     "Hard-edge threshold: edges whose faces meet at this angle or more "
                     "(less 0.1), and edges with one face")
        ->check(ANGLE_DEGREES)
        ->option_text("DEG (default 70)");
    parser->add_flag("--json", options->json, "Print the same facts as one JSON document");
    return {parser, [options] { return runInfo(*options); }};
}
