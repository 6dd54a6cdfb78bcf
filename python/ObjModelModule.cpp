// objmodel: the model library as a Python module. A Model holds one ObjModel; its arrays are
// NumPy views of the model's own vectors, and everything the module says (messages, summary
// text, edge counts) is the library's own: the module converts, it does not read or decide.
// Views and rebuilding: smooth_normals and weld_vertices replace the model's arrays. A view
// handed out before then keeps the buffer it was made on (its base, an ArrayOwner, takes the
// buffer over), so that an old view shows the model as it was and never dangles.
// Threads: a read releases the GIL (the model it fills is not yet Python's); so do the
// operations on a model, which then refuse to run beside one that rebuilds its arrays.
#include "app/Edges.h"
#include "model/ObjModel.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace py = pybind11;

namespace
{

static_assert(sizeof(Vector3) == 3 * sizeof(float), "faceNormals is three floats a triangle");

// Bytes from the library (names and paths as the file wrote them) as str, undecodable bytes
// kept as surrogates, as Python treats file names.
py::str text(const std::string& bytes)
{
    PyObject* decoded = PyUnicode_DecodeUTF8(bytes.data(), static_cast<Py_ssize_t>(bytes.size()),
                                             "surrogateescape");
    if (decoded == nullptr)
        throw py::error_already_set();
    return py::reinterpret_steal<py::str>(decoded);
}

// A str, bytes or os.PathLike as the bytes of a path; a NUL inside raises ValueError, as
// open() does, since the library takes the path as a C string.
std::string pathBytes(const py::object& path)
{
    PyObject* converted = nullptr;
    if (!PyUnicode_FSConverter(path.ptr(), &converted))
        throw py::error_already_set();
    const auto bytes = py::reinterpret_steal<py::bytes>(converted);
    return std::string(bytes);
}

// The library's out-of-memory reports all begin so (model/OutOfMemory.h and read's own).
bool reportsOutOfMemory(const std::string& message)
{
    return message.compare(0, 13, "Out of memory") == 0;
}

[[noreturn]] void raise(PyObject* type, const std::string& message)
{
    PyErr_SetObject(type, text(message).ptr());
    throw py::error_already_set();
}

// OSError(errno, message): OSError itself picks its subclass for the errno
// (FileNotFoundError, IsADirectoryError, PermissionError, ...).
[[noreturn]] void raiseSystemError(int errorNumber, const std::string& message)
{
    PyObject* error = PyObject_CallFunction(PyExc_OSError, "iO", errorNumber, text(message).ptr());
    if (error != nullptr)
    {
        PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error)), error);
        Py_DECREF(error);
    }
    throw py::error_already_set();
}

// A failed read: the system's errno as its OSError, running out as MemoryError, and a file
// the reader rejected as ValueError, each with the library's message.
[[noreturn]] void raiseReadFailure(const ObjModel& model)
{
    if (model.errorNumber != 0)
        raiseSystemError(model.errorNumber, model.errorMessage);
    if (reportsOutOfMemory(model.errorMessage))
        raise(PyExc_MemoryError, model.errorMessage);
    raise(PyExc_ValueError, model.errorMessage);
}

// A failed write: the system's errno as its OSError, running out as MemoryError, and
// OSError for what the writer refuses (a FIFO in the way, a name that would not read back).
[[noreturn]] void raiseWriteFailure(const ObjModel& model)
{
    if (model.errorNumber != 0)
        raiseSystemError(model.errorNumber, model.errorMessage);
    if (reportsOutOfMemory(model.errorMessage))
        raise(PyExc_MemoryError, model.errorMessage);
    raise(PyExc_OSError, model.errorMessage);
}

// The arrays a model hands out, each a view of one of its vectors.
enum ArrayKind
{
    VERTICES,
    COLORS,
    NORMALS,
    TEXCOORDS,
    INDICES,
    FACE_NORMALS,
    ARRAY_KINDS,
};

struct ArrayProperty
{
    const char* name;
    ArrayKind kind;
    py::ssize_t columns;
    const char* doc;
};

// In ArrayKind order.
const ArrayProperty ARRAY_PROPERTIES[ARRAY_KINDS] = {
    {"vertices", VERTICES, 3, "(N, 3) float32 positions of the N vertices"},
    {"colors", COLORS, 3,
     "(N, 3) float32 r, g, b of each vertex from 'v x y z r g b' lines, or (0, 3) when no "
     "line has one"},
    {"normals", NORMALS, 3, "(N, 3) float32 unit normals, one per vertex"},
    {"texcoords", TEXCOORDS, 2,
     "(N, 2) float32 texture coordinates (v flipped: 1 - v as written), or (0, 2)"},
    {"indices", INDICES, 3, "(T, 3) uint32 vertex numbers (0-based) of the T triangles"},
    {"face_normals", FACE_NORMALS, 3, "(T, 3) float32 unit normal of each triangle"},
};

// The base of every view of one buffer. While the buffer is the model's, it keeps the model
// alive; once the model replaces its arrays, it holds the old buffer itself.
struct ArrayOwner
{
    py::object model;
    std::vector<float> floats;
    std::vector<std::uint32_t> integers;
    std::vector<Vector3> vectors;

    // Where a buffer of the model's vector's type is kept.
    std::vector<float>& keep(const std::vector<float>&) { return floats; }
    std::vector<std::uint32_t>& keep(const std::vector<std::uint32_t>&) { return integers; }
    std::vector<Vector3>& keep(const std::vector<Vector3>&) { return vectors; }
};

struct Model
{
    ObjModel model;
    // The owner of the views of each array's present buffer, while any view lives.
    std::array<py::weakref, ARRAY_KINDS> owners;
    int lookers = 0;          // operations running without the GIL that only read the model
    bool rebuilding = false;  // an operation running without the GIL that replaces arrays

    // The owner of the present buffer's views, or None while no view of it lives.
    py::object owner(ArrayKind kind) const { return owners[kind] ? owners[kind]() : py::none(); }

    // The vector behind each kind of array, with its own element type.
    template <typename Visit> auto visitArray(ArrayKind kind, Visit&& visit)
    {
        switch (kind)
        {
        case VERTICES:
            return visit(model.vertices);
        case COLORS:
            return visit(model.colors);
        case NORMALS:
            return visit(model.normals);
        case TEXCOORDS:
            return visit(model.texCoords);
        case INDICES:
            return visit(model.indices);
        case FACE_NORMALS:
        case ARRAY_KINDS:
            break;
        }
        return visit(model.faceNormals);
    }

    // Before the arrays are replaced: every owner with live views takes its buffer, and the
    // model goes on with a copy, so that the operation reads the same values.
    void releaseViews()
    {
        for (int kind = 0; kind < ARRAY_KINDS; ++kind)
        {
            py::object owner = this->owner(static_cast<ArrayKind>(kind));
            if (owner.is_none())
                continue;
            ArrayOwner& keeper = owner.cast<ArrayOwner&>();
            visitArray(static_cast<ArrayKind>(kind), [&keeper](auto& array) {
                auto copy = array;  // may throw, while nothing has changed yet
                keeper.keep(array) = std::move(array);
                array = std::move(copy);
            });
            keeper.model = py::none();
            owners[kind] = py::weakref();
        }
    }
};

// Refuses what must not run beside an operation that rebuilds the model's arrays.
void checkNotRebuilding(const Model& model)
{
    if (model.rebuilding)
        raise(PyExc_RuntimeError, "The model is being rebuilt by another thread.");
}

// An operation that reads the model with the GIL released.
class Looking
{
public:
    explicit Looking(Model& model_)
        : model(model_)
    {
        checkNotRebuilding(model);
        ++model.lookers;
    }
    ~Looking() { --model.lookers; }
    Looking(const Looking&) = delete;
    Looking& operator=(const Looking&) = delete;

private:
    Model& model;
};

// An operation that replaces the model's arrays with the GIL released; views taken before it
// keep their buffers.
class Rebuilding
{
public:
    explicit Rebuilding(Model& model_)
        : model(model_)
    {
        checkNotRebuilding(model);
        if (model.lookers > 0)
            raise(PyExc_RuntimeError, "The model is in use by another thread.");
        model.releaseViews();
        model.rebuilding = true;
    }
    ~Rebuilding() { model.rebuilding = false; }
    Rebuilding(const Rebuilding&) = delete;
    Rebuilding& operator=(const Rebuilding&) = delete;

private:
    Model& model;
};

// The elements of a vector as NumPy sees them: a Vector3 is three floats.
template <typename Element> const Element* elementsOf(const std::vector<Element>& array)
{
    return array.data();
}
const float* elementsOf(const std::vector<Vector3>& array)
{
    return array.empty() ? nullptr : &array[0].x;
}

// A (rows, columns) view of one of the model's arrays; its base is the buffer's owner.
py::array view(const py::object& self, ArrayKind kind)
{
    Model& model = self.cast<Model&>();
    checkNotRebuilding(model);
    py::object owner = model.owner(kind);
    if (owner.is_none())
    {
        auto created = std::make_unique<ArrayOwner>();
        created->model = self;
        owner = py::cast(std::move(created));
        model.owners[kind] = py::weakref(owner);
    }
    const py::ssize_t columns = ARRAY_PROPERTIES[kind].columns;
    return model.visitArray(kind, [&](const auto& array) {
        const auto* elements = elementsOf(array);
        using Element = std::remove_const_t<std::remove_pointer_t<decltype(elements)>>;
        const auto count =
            static_cast<py::ssize_t>(array.size() * sizeof(array[0]) / sizeof(Element));
        // An empty vector may have no storage; a view of nothing still needs an address.
        static const Element NOTHING{};
        const py::ssize_t size = sizeof(Element);
        return py::array(py::dtype::of<Element>(), {count / columns, columns},
                         {columns * size, size}, elements != nullptr ? elements : &NOTHING, owner);
    });
}

py::object namedTuple(const char* name, const char* fields)
{
    py::object type = py::module_::import("collections").attr("namedtuple")(name, fields);
    type.attr("__module__") = "objmodel";
    return type;
}

py::tuple colour(const float (&rgba)[4])
{
    return py::make_tuple(rgba[0], rgba[1], rgba[2], rgba[3]);
}

// A (4, 4) array as the library's Matrix4: read row by row, as NumPy prints it (a point is a
// column, p' = M @ p), and stored column-major, m[4 * column + row].
Matrix4 toMatrix4(const py::object& matrix)
{
    const auto values =
        py::array_t<float, py::array::c_style | py::array::forcecast>::ensure(matrix);
    if (!values || values.ndim() != 2 || values.shape(0) != 4 || values.shape(1) != 4)
        raise(PyExc_ValueError, "matrix must be a (4, 4) array");
    const auto rows = values.unchecked<2>();
    Matrix4 result;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            result[4 * column + row] = rows(row, column);
    return result;
}

// A successful read's note (a material library that could not be opened) as a warning: the
// model keeps its last message across a successful read, so a message that differs from the
// fresh model's is one the read left.
void warnIfNoted(const ObjModel& model, const std::string& untouched, const py::object& category)
{
    // warnings.warn rather than PyErr_WarnEx, which takes UTF-8: a path need not be.
    if (model.errorMessage != untouched)
        py::module_::import("warnings").attr("warn")(text(model.errorMessage), category, 1);
}

// The bytes of a bytes-like object (bytes, bytearray, memoryview, a NumPy array), held until
// the view is destroyed, so that the GIL can be released while they are read.
class BytesView
{
public:
    explicit BytesView(const py::object& data)
    {
        if (PyObject_GetBuffer(data.ptr(), &buffer, PyBUF_SIMPLE) != 0)
            throw py::error_already_set();
    }
    ~BytesView() { PyBuffer_Release(&buffer); }
    BytesView(const BytesView&) = delete;
    BytesView& operator=(const BytesView&) = delete;

    std::string_view bytes() const
    {
        return {static_cast<const char*>(buffer.buf), static_cast<std::size_t>(buffer.len)};
    }

private:
    Py_buffer buffer{};
};

// read_bytes's libraries as the library's resolver: a mapping (a missing key is a missing
// library) or a callable (None for a missing one), giving bytes-like objects. It is called
// on the reading thread with the GIL released, so it takes the GIL back; an exception of the
// caller's code ends the lookups and is raised again once the read has returned.
class PythonLibraries
{
public:
    explicit PythonLibraries(py::object source_)
        : source(std::move(source_))
    {
    }

    ObjLibraryResolver resolver()
    {
        if (source.is_none())
            return {};
        return [this](const std::string& libraryName) { return find(libraryName); };
    }

    // After the read, with the GIL: the exception a lookup raised, if any.
    void raiseFailure()
    {
        if (!failure)
            return;
        failure->restore();
        failure.reset();
        throw py::error_already_set();
    }

private:
    std::optional<std::string> find(const std::string& libraryName)
    {
        py::gil_scoped_acquire acquired;
        if (failure)
            return std::nullopt;
        try
        {
            py::object found;
            if (PyCallable_Check(source.ptr()))
                found = source(text(libraryName));
            else
            {
                PyObject* item = PyObject_GetItem(source.ptr(), text(libraryName).ptr());
                if (item == nullptr && PyErr_ExceptionMatches(PyExc_KeyError))
                {
                    PyErr_Clear();
                    return std::nullopt;
                }
                if (item == nullptr)
                    throw py::error_already_set();
                found = py::reinterpret_steal<py::object>(item);
            }
            if (found.is_none())
                return std::nullopt;
            const BytesView view(found);
            return std::string(view.bytes());
        }
        catch (py::error_already_set& error)
        {
            failure.emplace(std::move(error));
        }
        catch (const std::bad_alloc&)
        {
            PyErr_NoMemory();
            failure.emplace();
        }
        return std::nullopt;
    }

    py::object source;
    std::optional<py::error_already_set> failure;
};

// The model of read or read_bytes, or the exception of its failure; `read` runs with the GIL
// released, on a model that no other thread can see yet. An exception of the caller's
// libraries comes first: what the read says after it is only its consequence.
template <typename Read>
std::unique_ptr<Model> readModel(Read&& read, const py::object& warningCategory,
                                 PythonLibraries* libraries = nullptr)
{
    auto model = std::make_unique<Model>();
    const std::string untouched = model->model.errorMessage;
    bool accepted = false;
    {
        py::gil_scoped_release released;
        accepted = read(model->model);
    }
    if (libraries != nullptr)
        libraries->raiseFailure();
    if (!accepted)
        raiseReadFailure(model->model);
    warnIfNoted(model->model, untouched, warningCategory);
    return model;
}

}  // namespace

PYBIND11_MODULE(objmodel, module)
{
    module.doc() =
        "Wavefront OBJ models with their MTL materials: reading, smoothing, welding, writing.\n\n"
        "read(path) and read_bytes(data) return a Model, whose arrays (vertices, normals, "
        "texcoords, colors, indices, face_normals) are NumPy views of the model's own memory, no "
        "copy. "
        "smooth_normals and weld_vertices replace those arrays: views taken before keep the "
        "values they had (they hold the old memory), so take the arrays again after either.";

    const py::object group = namedTuple("Group", "name material first_triangle triangle_count");
    const py::object material =
        namedTuple("Material", "name ambient diffuse specular shininess texture");
    const py::object edgeCounts = namedTuple("EdgeCounts", "triangles edges hard_edges");
    module.attr("Group") = group;
    module.attr("Material") = material;
    module.attr("EdgeCounts") = edgeCounts;

    const py::object readWarning = py::reinterpret_steal<py::object>(
        PyErr_NewExceptionWithDoc("objmodel.ReadWarning",
                                  "What a read noted without failing: a material library that "
                                  "could not be opened, its materials left out.",
                                  PyExc_UserWarning, nullptr));
    module.attr("ReadWarning") = readWarning;

    py::class_<ArrayOwner>(module, "ArrayOwner",
                           "The base of a model's array views: the model while the array is "
                           "its own, the old memory after the model replaced the array.")
        .def_property_readonly("model", [](const ArrayOwner& owner) { return owner.model; });

    py::class_<Model> modelClass(module, "Model",
                                 "One OBJ model with its materials, as read by read() or "
                                 "read_bytes().");
    for (const ArrayProperty& array : ARRAY_PROPERTIES)
        modelClass.def_property_readonly(
            array.name, [kind = array.kind](const py::object& self) { return view(self, kind); },
            array.doc);
    modelClass
        .def_property_readonly(
            "groups",
            [group](const Model& m) {
                checkNotRebuilding(m);
                py::list result;
                for (const ObjGroup& g : m.model.groups)
                    result.append(group(text(g.name), text(g.materialName), g.indexOffset / 3,
                                        g.indexCount / 3));
                return result;
            },
            "Group(name, material, first_triangle, triangle_count) for each group, in order; "
            "material is '' for none")
        .def_property_readonly(
            "materials",
            [material](const Model& m) {
                checkNotRebuilding(m);
                py::list result;
                for (const ObjMaterial& mtl : m.model.materials)
                    result.append(material(text(mtl.name), colour(mtl.ambient), colour(mtl.diffuse),
                                           colour(mtl.specular), mtl.shininess,
                                           text(mtl.textureName)));
                return result;
            },
            "Material(name, ambient, diffuse, specular, shininess, texture) for each material, "
            "colours as (r, g, b, a)")
        .def_property_readonly(
            "bounding_box",
            [](const Model& m) -> py::object {
                checkNotRebuilding(m);
                if (m.model.vertices.empty())
                    return py::none();
                const BoundingBox& box = m.model.boundingBox;
                return py::make_tuple(py::make_tuple(box.minX, box.minY, box.minZ),
                                      py::make_tuple(box.maxX, box.maxY, box.maxZ));
            },
            "((min x, y, z), (max x, y, z)) of the vertices as read, or None without vertices")
        .def(
            "smooth_normals",
            [](Model& m, float degrees) {
                Rebuilding rebuilding(m);
                m.model.errorMessage.clear();  // a report of this call's alone
                {
                    py::gil_scoped_release released;
                    m.model.smoothNormals(degrees);
                }
                if (!m.model.errorMessage.empty())
                    raise(PyExc_MemoryError, m.model.errorMessage);
            },
            py::arg("degrees"),
            "Gives faces meeting at less than `degrees` one normal at their shared corners, "
            "keeping texture seams. Replaces the arrays: take them again.")
        .def(
            "weld_vertices",
            [](Model& m) {
                Rebuilding rebuilding(m);
                m.model.errorMessage.clear();
                {
                    py::gil_scoped_release released;
                    m.model.weldVertices();
                }
                if (!m.model.errorMessage.empty())
                    raise(PyExc_MemoryError, m.model.errorMessage);
            },
            "Merges vertices equal in position, normal and texture coordinate. Replaces the "
            "arrays: take them again.")
        .def(
            "write",
            [](Model& m, const py::object& path, const py::object& texcoords,
               const py::object& matrix, bool exact) {
                const std::string file = pathBytes(path);
                ObjWriteOptions options;
                options.texCoords =
                    texcoords.is_none() ? !m.model.texCoords.empty() : texcoords.cast<bool>();
                options.exactNumbers = exact;
                std::optional<Matrix4> transform;
                if (!matrix.is_none())
                    options.transform = &transform.emplace(toMatrix4(matrix));
                Looking looking(m);
                bool written = false;
                {
                    py::gil_scoped_release released;
                    written = m.model.write(file.c_str(), options);
                }
                if (!written)
                    raiseWriteFailure(m.model);
            },
            py::arg("path"), py::arg("texcoords") = py::none(), py::arg("matrix") = py::none(),
            py::arg("exact") = false,
            "Writes path and its MTL library beside it (path with .mtl for its extension). "
            "texcoords: write texture coordinates (None: when the model has them). matrix: a "
            "(4, 4) transform in NumPy's row-major sense, p' = matrix @ (x, y, z, 1); normals "
            "turn with it. exact: shortest round-trip numbers instead of 6 significant digits, "
            "so that a read of the file gives the arrays back bit for bit. Raises OSError "
            "when a file cannot be written, both files then left as they were.")
        .def(
            "summary",
            [](const Model& m) {
                checkNotRebuilding(m);
                std::ostringstream out;
                m.model.printSummary(out);
                return text(out.str());
            },
            "The model's summary as the objmodel tool and the viewer print it")
        .def(
            "hard_edges",
            [edgeCounts](Model& m, float degrees) {
                Looking looking(m);
                EdgeCounts counts;
                {
                    py::gil_scoped_release released;
                    std::ostream discard(nullptr);  // the analysis's console lines
                    counts = countEdges(m.model, degrees, discard);
                }
                return edgeCounts(counts.triangles, counts.edges, counts.hardEdges);
            },
            py::arg("degrees") = 70.0f,
            "EdgeCounts(triangles, edges, hard_edges) of the edge analysis: hard edges are those "
            "whose faces meet at `degrees` or more, and open borders")
        .def("__repr__", [](const Model& m) {
            checkNotRebuilding(m);
            return "<objmodel.Model: " + std::to_string(m.model.indices.size() / 3) +
                   " triangles, " + std::to_string(m.model.vertices.size() / 3) + " vertices, " +
                   std::to_string(m.model.groups.size()) + " groups>";
        });

    module.def(
        "read",
        [readWarning](const py::object& path, unsigned threads) {
            const std::string file = pathBytes(path);
            ObjReadOptions options;
            options.threads = threads;
            return readModel([&](ObjModel& model) { return model.read(file.c_str(), options); },
                             readWarning);
        },
        py::arg("path"), py::arg("threads") = 0u,
        "Reads an OBJ file and the MTL libraries it names (beside it) into a Model, with the GIL "
        "released. threads: parsing threads, 0 for the CPUs the process may run on (at most "
        "8); the model is the same on any count. Raises FileNotFoundError and the like when the "
        "file cannot be opened, ValueError when it is rejected (the message names file, line "
        "and text), MemoryError when memory runs out; a library that cannot be opened is a "
        "ReadWarning.");

    module.def(
        "read_bytes",
        [readWarning](const py::object& data, const py::object& name, const py::object& libraries,
                      unsigned threads) {
            const BytesView bytes(data);
            const std::string fileName = pathBytes(name);
            PythonLibraries lookup(libraries);
            const ObjLibraryResolver resolver = lookup.resolver();
            ObjReadOptions options;
            options.threads = threads;
            return readModel(
                [&](ObjModel& model) {
                    return model.readFromMemory(bytes.bytes(), fileName, resolver, options);
                },
                readWarning, &lookup);
        },
        py::arg("data"), py::arg("name") = "memory.obj", py::arg("libraries") = py::none(),
        py::arg("threads") = 0u,
        "Reads an OBJ file held in a bytes-like object: the same Model, and the same messages, "
        "as read() of a file `name` holding these bytes. libraries: where the MTL libraries "
        "it names come from, a mapping or a callable from the path a file read would open "
        "(name's folder and the library's file name: 'cube.mtl' for 'memory.obj') to bytes; "
        "a missing key or None is a library that cannot be opened (a ReadWarning), and so is "
        "every library without `libraries`.");
}
