// ObjModel: one polygon model read from a Wavefront OBJ file and its MTL libraries, in the
// form it is drawn in: unique vertices (position, unit normal, optional texture coordinate),
// triangle indices into them (0-based, unsigned 32-bit, three per triangle), and groups that
// each own a contiguous run of those indices and name a material.
// Texture v is stored flipped (1 - v), as OpenGL's texture origin wants it.
// Pointers handed out (getGroupIndices, getInterleavedVertices) point into the model's own
// arrays and stay valid until the next read, clear, buffer rebuild or destruction.
// Failures: read, readFromMemory, readMtl and write return false and leave the reason in
// errorMessage, which a later success never clears (nor errorNumber, the system's errno of
// it). Lookups never fail: -1, 0, "", nullptr or defaultMaterial.
#pragma once

#include "math/Matrix4.h"
#include "math/Vector2.h"
#include "math/Vector3.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct ObjGroup
{
    std::string name;          // as written after "g", "ObjModel_default_group", or a material
    std::string materialName;  // "" means none: drawn with defaultMaterial
    int indexOffset = 0;       // position in indices of the group's first index
    int indexCount = 0;        // number of indices, three per triangle
};

struct ObjMaterial
{
    std::string name;                  // "newmtl"
    std::string textureName;           // "map_Kd" file name as written, no options
    float ambient[4] = {0, 0, 0, 1};   // "Ka"; alpha from "d"
    float diffuse[4] = {1, 1, 1, 1};   // "Kd"; alpha from "d"
    float specular[4] = {1, 1, 1, 1};  // "Ks"; alpha from "d"
    float shininess = 128.0f;          // "Ns"

    ObjMaterial() = default;
    explicit ObjMaterial(std::string name_)
        : name(std::move(name_))
    {
    }
};

// Stored per axis: min then max of x, of y, of z.
struct BoundingBox
{
    float minX = 0.0f, maxX = 0.0f;
    float minY = 0.0f, maxY = 0.0f;
    float minZ = 0.0f, maxZ = 0.0f;

    // "(minX, minY, minZ) - (maxX, maxY, maxZ)", fixed notation, 3 decimals.
    std::string toString() const;
};

struct LibrariesRead;

// How read goes about a file; the defaults suit every caller that does not measure.
struct ObjReadOptions
{
    // Threads that parse the file's chunks: 0 for the CPUs the process may run on (its
    // affinity mask; at most 8). A file of only a few chunks is read on the calling thread
    // whatever is asked. The model read is the same, bit for bit, with any count, and a
    // read on several threads that runs out of memory is read again on one.
    unsigned threads = 0;
    // Bytes per chunk; 0 for 256 KiB, or 128 KiB on more than four threads. Smaller chunks
    // only serve tests of chunk boundaries.
    std::size_t chunkBytes = 0;
};

// Where readFromMemory takes the libraries an OBJ file names: given the path a read of the
// file would open (the folder of the model's name, then the file name the "mtllib" line
// gives), the library's bytes, or std::nullopt when it cannot be had: it is then reported as
// a library that cannot be opened, and the read goes on without it. Called on the reading
// thread, once per path and read.
using ObjLibraryResolver =
    std::function<std::optional<std::string>(const std::string& libraryName)>;

// How write goes about the model's text.
struct ObjWriteOptions
{
    bool texCoords = false;              // "vt" lines and p/t/n corners, when every vertex has one
    const Matrix4* transform = nullptr;  // moves positions, turns normals; null for none
    // Shortest round-trip text (std::to_chars) instead of 6 significant digits: a read of
    // what is written gives back the model's arrays bit for bit (the values of distinct
    // vertices; a "vn" or "vt" is written as a neighbour of the value where the reader's
    // normalising or flipping needs one to give it back).
    bool exactNumbers = false;
};

class ObjModel
{
public:
    ObjModel();
    ~ObjModel() = default;
    ObjModel(const ObjModel&) = delete;
    ObjModel& operator=(const ObjModel&) = delete;

    // --- Reading (ObjReader.cpp, ObjFileReader.cpp, MtlReader.cpp) -------------------
    // Loads an OBJ file and the MTL libraries it names (looked for beside it; each library
    // file once per read). False when fileName is null, the file cannot be opened or it is
    // rejected as malformed; the geometry, groups and materials then stay as they were.
    // The threads it parses on, if any, are all joined before it returns.
    bool read(const char* fileName);
    bool read(const char* fileName, const ObjReadOptions& options);
    // Reads an OBJ file held in memory (an archive member, a network buffer, a test's text);
    // `name` stands for its path in messages and in directory and fileName. The same model,
    // bit for bit and message for message, as read gives for a file of these bytes at the
    // path `name` whose libraries hold what `libraries` returns; without a resolver, every
    // library is missing. Nothing is read from files.
    bool readFromMemory(std::string_view bytes, const std::string& name,
                        const ObjLibraryResolver& libraries = {},
                        const ObjReadOptions& options = {});
    // Appends the materials of one library, looked for in `directory`. False when it
    // cannot be opened; materials stay as they were.
    bool readMtl(const std::string& mtlName);

    // --- Small operations and lookups (ObjModel.cpp) -----------------------------------
    void addGroup(const std::string& name);
    void computeBoundingBox();  // sentinels (largest float, its negative) without vertices
    // Unit normal of the triangle a, b, c (counter-clockwise toward the viewer). Unguarded:
    // a zero-area triangle gives non-finite components.
    static Vector3 computeFaceNormal(const Vector3& a, const Vector3& b, const Vector3& c);
    // x, y, z of m * (p, 1); the fourth component is neither computed nor divided by.
    static Vector3 transformPoint(const Matrix4& m, const Vector3& p);
    int findMaterial(const std::string& name) const;  // first exact match, or -1
    int findGroup(const std::string& name) const;     // first exact match, or -1
    ObjMaterial& getMaterial(int groupIndex);         // the group's material, else defaultMaterial
    const ObjMaterial& getMaterial(int groupIndex) const;
    void setMaterial(int groupIndex, const ObjMaterial& material);  // no-op without one
    std::string getGroupName(int groupIndex) const;                 // "" out of range
    std::string getGroupMaterialName(int groupIndex) const;         // "" out of range
    int getGroupIndexOffset(int groupIndex) const;                  // 0 out of range
    int getGroupIndexCount(int groupIndex) const;                   // 0 out of range
    const unsigned int* getGroupIndices(int groupIndex) const;      // nullptr out of range
    // Empties geometry, groups, materials and work state; keeps defaultMaterial, the path
    // strings and errorMessage.
    void clear();

    // --- Summary (Summary.cpp) ---------------------------------------------------------
    void printSummary() const;  // to standard output
    void printSummary(std::ostream& out) const;

    // --- Draw buffers (DrawBuffers.cpp) ------------------------------------------------
    // Positions and normals interleaved (stride 24), with texture coordinates (32) when every
    // vertex has one; built on first call, nullptr when there is no complete vertex. Out of
    // memory, nullptr too: the array stays empty (stride 0) and errorMessage says so.
    // With interleaveColors set and a colour for every vertex, each vertex ends in its r, g,
    // b (strides 36 and 44; the texture coordinate stays six floats after its start).
    const float* getInterleavedVertices();
    int buildInterleavedVertices();  // returns interleavedStride

    // --- Normal generation (NormalSmoothing.cpp) ---------------------------------------
    // Rebuilds the vertices from per-corner data; indices keep their number and order, and
    // the draw array is emptied so that the next request rebuilds it. Smoothing gives the
    // corners of one position within the angle one normal; corners whose texture coordinates
    // or colours differ keep vertices of their own with it, so texture seams stay. Welding
    // merges the corners equal in position, normal, texture coordinate and colour. A model
    // without whole triangles, or lacking for some corner a position, a face normal
    // (smoothing) or a vertex normal (welding), is left as it is; texture coordinates or
    // colours short of a corner are dropped.
    // Out of memory, the model is left as it was and errorMessage says so.
    void smoothNormals(float angleDegrees);
    void weldVertices();

    // --- Writing (ObjWriter.cpp) -------------------------------------------------------
    // Writes fileName and an MTL library beside it (fileName with its extension replaced),
    // which the file names without a folder. transform, when given, moves positions and
    // turns normals on the way out (by its inverse transpose, unit length again). Both files
    // are written under temporary names and renamed into place only once both are complete,
    // so that a false result leaves an existing file and library as they were. False also
    // when a target is neither absent nor a regular file (a FIFO, a folder), when the two
    // would be one file, when the name holds a line break, when a name would not read
    // back as it is (a file name beginning with white space or holding a backslash, a
    // group name with a blank, a material name with white space, a texture name with white
    // space around it or beginning with a map option), when the transform sends a finite
    // position beyond the float range, or when memory runs out.
    bool write(const char* fileName, bool writeTexCoords = false,
               const Matrix4* transform = nullptr);
    bool write(const char* fileName, const ObjWriteOptions& options);
    // The same text to streams: the OBJ to obj, naming the library mtlName in its "mtllib"
    // line ("" for no line), and the library to mtl unless it is null. False when a stream
    // fails, a transform moves a position beyond the float range, or memory runs out; the
    // streams may then hold part of the text.
    bool write(std::ostream& obj, std::ostream* mtl, const std::string& mtlName,
               const ObjWriteOptions& options = {});
    // The library path write uses for fileName: the path up to the last "." of its file
    // name, then ".mtl" ("out/model.obj" gives "out/model.mtl", "out.d/model" gives
    // "out.d/model.mtl"), so that a caller can check it before writing.
    static std::string mtlPathFor(const std::string& fileName);

    // --- Members ------------------------------------------------------------------------
    int currentGroupIndex = -1;     // while reading: group receiving faces; -1 none yet
    int currentMaterialIndex = -1;  // while reading: selected (OBJ) or defined (MTL) material
    bool materialAssigned = false;  // the current material was given to some group

    std::vector<ObjGroup> groups;        // in creation order; partition indices
    std::vector<ObjMaterial> materials;  // in the order of their "newmtl" lines
    std::vector<float> vertices;         // x, y, z per unique vertex: vertexCount = size / 3
    // r, g, b per unique vertex, beside vertices, from "v x y z r g b" lines (as written, not
    // clamped); empty when no "v" line has a colour, (1, 1, 1) for the others when some do.
    std::vector<float> colors;
    std::vector<float> normals;              // x, y, z unit normal per unique vertex
    std::vector<float> texCoords;            // u, v (flipped) per unique vertex, or empty
    std::vector<std::uint32_t> indices;      // three per triangle, each below the vertex count
    std::vector<Vector3> faceNormals;        // one unit normal per triangle
    std::vector<float> interleavedVertices;  // draw array, built on demand

    BoundingBox boundingBox;    // of vertices, recomputed by every successful read
    int interleavedStride = 0;  // bytes between vertices: 0, 24 or 32 (36, 44 with colours)
    // The draw array carries vertex colours, when the model has them: strides 36 and 44.
    // Changing it rebuilds the array on the next getInterleavedVertices.
    bool interleaveColors = false;

    ObjMaterial defaultMaterial{"ObjModel_default_material"};
    std::string directory;    // of the OBJ path, with its trailing separator; "" if none
    std::string fileName;     // OBJ file name without directory
    std::string mtlFileName;  // last library named by "mtllib", without directory
    // Every library the last read named, as it was looked for (directory + file name), in
    // the order first named, each path once; found or not, so that a caller can tell which
    // files a model's materials come from (or would) without reading the file again.
    std::vector<std::string> mtlLibraryPaths;
    // Every name a "usemtl" line of the last read gave that no material read so far had
    // (its library missing, or named later), each once, in file order: those faces went
    // without that material.
    std::vector<std::string> missingMaterials;
    std::string errorMessage = "No Error.";
    // errno of the last failure that came from the system (opening, reading or writing a
    // file: ENOENT, EACCES, EISDIR for a folder), 0 when the last failure was not the
    // system's (a rejected file, a FIFO refused, out of memory). Set by each failing read,
    // readFromMemory and write; cleared by none.
    int errorNumber = 0;

private:
    // --- Draw buffer steps (DrawBuffers.cpp) --------------------------------------------
    void appendInterleavedPositionsNormals();
    void appendInterleavedPositionsNormalsTexCoords();
    bool interleavedWithColors = false;  // interleaveColors when the array was built

    // --- Reader (ObjReader.cpp, ObjFileReader.cpp) --------------------------------------
    // read() and readFromMemory() fill a fresh model with an ObjFileReader and move the
    // result into this one only when the whole file is accepted, so that a file rejected
    // halfway leaves this model as it was. bytes is null for a file read from path.
    friend class ObjFileReader;
    bool readModel(std::string_view path, const std::string_view* bytes,
                   const ObjLibraryResolver* libraries, const ObjReadOptions& options);
    void adoptReadModel(ObjModel& model);
    // The libraries a running read has named so far, each read once; null outside read.
    LibrariesRead* librariesRead = nullptr;
    // While readFromMemory runs: where its libraries come from (an empty resolver: none).
    const ObjLibraryResolver* libraryResolver = nullptr;
};
