"""The objmodel Python module against the library it wraps: the same arrays, messages, summary
and edge counts as the C++ library and the objmodel tool give for the same files, views
without copies, errors as Python's own exceptions, and the GIL released while a file is read.
"""
import gc
import os
import pathlib
import shutil
import subprocess
import sys
import threading
import time
import warnings
import weakref

import numpy as np
import pytest

import objmodel
from conftest import (ARRAY_LAYOUT, FIXTURES, HOSTILE, SAMPLE, library_arrays, tool,
                      tool_info)

# One triangle with a normal, for where transforms send positions and normals.
TRIANGLE = b"""v 0 0 0
v 1 0 0
v 0 1 0
vn 0 0 1
f 1//1 2//1 3//1
"""

# Two triangles of a square, positions only; the second face's references are written
# otherwise, so that every corner is a vertex of its own: welding and smoothing both join
# the two corners at each end of the shared edge.
SQUARE = b"""v 0 0 0
v 1 0 0
v 0 1 0
v 1 1 0
f 1 2 3
f -3 -1 -2
"""

# Vertex colours on every "v" line but one, which reads as white.
COLOURED = b"""v 0 0 0 1 0 0
v 1 0 0 0 1 0.5
v 0 1 0
v 1 1 0 0.25 0.125 2
f 1 2 3
f 2 4 3
"""


def write_file(folder, name, content):
    path = pathlib.Path(folder) / name
    path.write_bytes(content)
    return path


def bits(array):
    """The array's bytes as unsigned integers, so that NaN compares equal to itself."""
    return np.ascontiguousarray(array).view(np.uint32)


def assert_same_arrays(model, expected):
    for name, dtype, columns in ARRAY_LAYOUT:
        actual = getattr(model, name)
        assert actual.dtype == dtype, name
        assert actual.shape == (len(expected[name]), columns), name
        assert np.array_equal(bits(actual), bits(expected[name])), name


def read_quietly(path, **options):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", objmodel.ReadWarning)
        return objmodel.read(path, **options)


HOSTILE_FILES = sorted(p.name for p in HOSTILE.glob("*.obj"))


@pytest.mark.parametrize("path", [SAMPLE, *sorted(FIXTURES.glob("*.obj"))],
                         ids=lambda p: p.name)
def test_arrays_groups_and_materials_are_the_librarys(path, tmp_path):
    model = read_quietly(path)
    assert_same_arrays(model, library_arrays(path, tmp_path))

    info = tool_info(path)
    assert [(g.name, g.material, 3 * g.first_triangle, 3 * g.triangle_count)
            for g in model.groups] == [
        (g["name"], g["material"], g["indexOffset"], g["indexCount"]) for g in info["groups"]]
    assert [(m.name, m.texture, m.ambient, m.diffuse, m.specular, m.shininess)
            for m in model.materials] == [
        (m["name"], m["texture"], *(tuple(np.float32(m[c]).tolist())
                                    for c in ("ambient", "diffuse", "specular")),
         np.float32(m["shininess"])) for m in info["materials"]]
    low, high = model.bounding_box
    assert (low, high) == tuple(tuple(np.float32(info["boundingBox"][end]).tolist())
                                for end in ("min", "max"))


@pytest.mark.parametrize("name", HOSTILE_FILES)
def test_hostile_files_read_or_fail_as_in_the_library(name, tmp_path):
    expected = library_arrays(HOSTILE / name, tmp_path)
    if isinstance(expected, str):
        with pytest.raises(ValueError) as raised:
            read_quietly(HOSTILE / name)
        assert str(raised.value) == expected
    else:
        assert_same_arrays(read_quietly(HOSTILE / name), expected)


@pytest.mark.parametrize("shape", ["exported", "scan", "quads"])
def test_generated_models_on_any_thread_count(shape, generated, tmp_path):
    path = generated(shape, 60000)
    expected = library_arrays(path, tmp_path)
    for threads in (0, 1, 3):
        assert_same_arrays(read_quietly(path, threads=threads), expected)


def test_views_share_the_models_memory(tmp_path):
    model = objmodel.read(SAMPLE)
    vertices = model.vertices
    assert not vertices.flags.owndata
    assert isinstance(vertices.base, objmodel.ArrayOwner)
    assert vertices.base.model is model
    assert vertices.base is model.vertices.base  # one owner for all views of one buffer
    assert np.shares_memory(vertices, model.vertices)

    # Written through a view, seen by the next view and by the writer.
    vertices[0] = (7, 8, 9)
    assert tuple(model.vertices[0]) == (7, 8, 9)
    model.write(tmp_path / "moved.obj")
    assert "v 7 8 9\n" in (tmp_path / "moved.obj").read_text()


def test_a_view_keeps_its_model_alive():
    model = objmodel.read(SAMPLE)
    expected = model.indices.copy()
    alive = weakref.ref(model)
    indices = model.indices[10:]
    del model
    gc.collect()
    assert alive() is not None
    assert np.array_equal(indices, expected[10:])
    del indices
    gc.collect()
    assert alive() is None


@pytest.mark.parametrize("operation", [lambda m: m.weld_vertices(),
                                       lambda m: m.smooth_normals(30)],
                         ids=["weld_vertices", "smooth_normals"])
def test_views_taken_before_a_rebuild_keep_the_old_arrays(operation, tmp_path):
    model = objmodel.read(write_file(tmp_path, "square.obj", SQUARE))
    old = {name: getattr(model, name) for name, _, _ in ARRAY_LAYOUT}
    before = {name: array.copy() for name, array in old.items()}
    operation(model)
    assert len(model.vertices) == 4  # the shared edge's corners are one vertex each now
    assert len(old["vertices"]) == 6
    gc.collect()
    for name, array in old.items():
        assert np.array_equal(array, before[name]), name
        assert array.base.model is None, name  # the owner holds the old memory now
        assert getattr(model, name).base.model is model
    # Views taken after are views of the new arrays.
    assert not np.shares_memory(old["vertices"], model.vertices)


def test_operations_match_the_tool(tmp_path):
    """Smoothing, welding and the transform through the module write the bytes the objmodel
    tool writes for the same operations."""
    source = SAMPLE
    status, _, error = tool("convert", source, tmp_path / "tool.obj", "--weld", "--smooth", 40,
                            "--scale", 2)
    assert status == 0, error
    model = objmodel.read(source)
    model.weld_vertices()
    model.smooth_normals(40)
    model.write(tmp_path / "module.obj", matrix=np.diag([2.0, 2.0, 2.0, 1.0]))
    def text(name):
        # Past the first line, which holds the time of writing, and the library's name.
        return (tmp_path / name).read_bytes().split(b"\n", 1)[1].replace(name[:-4].encode(), b"")

    for suffix in (".obj", ".mtl"):
        assert text("module" + suffix) == text("tool" + suffix)


def test_summary_and_edges_are_the_tools(tmp_path):
    status, output, _ = tool("info", SAMPLE)
    assert status == 0
    model = objmodel.read(SAMPLE)
    summary = model.summary()
    assert output.startswith(summary)
    edge_lines = output[len(summary):]
    counts = model.hard_edges()
    assert edge_lines == (f"triangles: {counts.triangles}\nEdge Count: {counts.edges}\n"
                          f"Hard Edges Count: {counts.hard_edges}\n")
    edges = tool_info(SAMPLE, "--angle", "45")["edges"]
    assert tuple(model.hard_edges(45)) == (edges["triangles"], edges["edges"],
                                           edges["hardEdges"])


def test_empty_model(tmp_path):
    model = objmodel.read(write_file(tmp_path, "empty.obj", b"# nothing\n"))
    assert model.bounding_box is None
    assert model.vertices.shape == (0, 3) and model.indices.shape == (0, 3)
    assert model.texcoords.shape == (0, 2)
    assert model.groups == [] and model.materials == []
    assert tuple(model.hard_edges()) == (0, 0, 0)


def test_matrix_is_row_major_and_turns_normals(tmp_path):
    # A quarter turn about z, then a move by (10, 20, 30), as NumPy users write it.
    matrix = np.array([[0, -1, 0, 10], [1, 0, 0, 20], [0, 0, 1, 30], [0, 0, 0, 1]])
    model = objmodel.read(write_file(tmp_path, "triangle.obj", TRIANGLE))
    model.write(tmp_path / "moved.obj", matrix=matrix)
    moved = objmodel.read(tmp_path / "moved.obj")
    point = np.array([1, 0, 0, 1])
    assert tuple(moved.vertices[1]) == tuple((matrix @ point)[:3])  # (10, 21, 30)
    assert tuple(moved.vertices[1]) == (10, 21, 30)
    assert tuple(moved.normals[0]) == (0, 0, 1)

    for wrong in (np.eye(3), np.eye(4)[:3], "not a matrix"):
        with pytest.raises(ValueError):
            model.write(tmp_path / "wrong.obj", matrix=wrong)
    assert not (tmp_path / "wrong.obj").exists()


def test_vertex_colours(tmp_path):
    path = write_file(tmp_path, "coloured.obj", COLOURED)
    model = objmodel.read(path)
    assert_same_arrays(model, library_arrays(path, tmp_path))
    assert model.colors.tolist() == [[1, 0, 0], [0, 1, 0.5], [1, 1, 1], [0.25, 0.125, 2]]
    assert objmodel.read(SAMPLE).colors.shape == (0, 3)

    model.colors[2] = (0.5, 0.5, 0.5)  # written as the view holds it
    model.write(tmp_path / "copy.obj")
    assert objmodel.read(tmp_path / "copy.obj").colors.tolist()[2] == [0.5, 0.5, 0.5]


def test_exact_writes_read_back_bit_for_bit(generated, tmp_path):
    """With exact numbers, read, write, read gives the arrays back bit for bit; with six
    digits, within six digits."""
    # Values that six digits do not hold: a third, a long binary fraction, a large number.
    awkward = write_file(tmp_path, "awkward.obj", b"""v 0.3333333432674408 0 0
v 1 0.10000095516443253 0
v 0 1 -123456.7890625
vt 0.3333333432674408 0.7
vn 0.1 0.2 0.3
f 1/1/1 2/1/1 3/1/1
""")
    coloured = write_file(tmp_path, "coloured.obj", COLOURED)
    for source in (awkward, SAMPLE, FIXTURES / "exported_cube.obj", coloured,
                   generated("exported", 6000)):
        model = read_quietly(source)
        model.write(tmp_path / "exact.obj", exact=True)
        model.write(tmp_path / "rounded.obj")
        exact = read_quietly(tmp_path / "exact.obj")
        rounded = read_quietly(tmp_path / "rounded.obj")
        for name, _, _ in ARRAY_LAYOUT:
            assert np.array_equal(bits(getattr(exact, name)), bits(getattr(model, name))), name
            assert getattr(rounded, name).shape == getattr(model, name).shape, name
        assert np.allclose(rounded.vertices, model.vertices, rtol=1e-5, atol=0)
        assert np.allclose(rounded.normals, model.normals, rtol=0, atol=1e-5)
        if source == awkward:
            assert not np.array_equal(rounded.vertices, model.vertices)
            assert not np.array_equal(rounded.texcoords, model.texcoords)


@pytest.mark.parametrize("texcoords", [None, True, False])
def test_write_then_read(texcoords, tmp_path):
    source = FIXTURES / "exported_cube.obj"
    model = objmodel.read(source)
    model.write(tmp_path / "copy.obj", texcoords=texcoords)
    copy = objmodel.read(tmp_path / "copy.obj")
    assert len(copy.indices) == len(model.indices)
    assert [g[:2] for g in copy.groups] == [g[:2] for g in model.groups]
    assert copy.materials == model.materials
    assert np.array_equal(copy.vertices[copy.indices], model.vertices[model.indices])
    if texcoords is False:
        assert copy.texcoords.shape == (0, 2)
    else:  # None writes them where the model has them
        assert np.array_equal(copy.texcoords[copy.indices], model.texcoords[model.indices])


def from_files(path):
    """A libraries callable that reads what a file read would: regular files only."""
    path = pathlib.Path(path)
    return path.read_bytes() if path.is_file() else None


@pytest.mark.parametrize("path", [SAMPLE, *sorted(FIXTURES.glob("*.obj")),
                                  *(HOSTILE / name for name in HOSTILE_FILES)],
                         ids=lambda p: p.name)
def test_read_bytes_is_read(path):
    """The same arrays, groups, materials, messages and warnings as a read of the file."""
    def outcome(read):
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            try:
                model = read()
            except ValueError as error:
                return "rejected", str(error)
        return ([(w.category, str(w.message)) for w in caught],
                [bits(getattr(model, name)).tolist() for name, _, _ in ARRAY_LAYOUT],
                model.groups, model.materials, model.bounding_box, model.summary())

    assert (outcome(lambda: objmodel.read_bytes(path.read_bytes(), str(path), from_files))
            == outcome(lambda: objmodel.read(path)))


def test_read_bytes_libraries(tmp_path):
    obj = (FIXTURES / "exported_cube.obj").read_bytes()
    mtl = (FIXTURES / "exported_cube.mtl").read_bytes()
    with_file = objmodel.read(FIXTURES / "exported_cube.obj").materials
    asked = []

    def lookup(name):
        asked.append(name)
        return bytearray(mtl)

    for libraries in ({"exported_cube.mtl": mtl}, lookup):
        assert objmodel.read_bytes(obj, libraries=libraries).materials == with_file
    assert asked == ["exported_cube.mtl"]  # the path a read of memory.obj would open
    assert objmodel.read_bytes(memoryview(obj), "assets/cube.obj",
                               {"assets/exported_cube.mtl": mtl}).materials == with_file

    for libraries in (None, {}, lambda name: None):
        with pytest.warns(objmodel.ReadWarning,
                          match="^Failed to open a MTL file to read: exported_cube.mtl$"):
            model = objmodel.read_bytes(obj, libraries=libraries)
        assert model.materials == [] and len(model.indices) == 12

    # The caller's exception, and no warning of a library that cannot be opened before it.
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        with pytest.raises(ZeroDivisionError):
            objmodel.read_bytes(obj, libraries=lambda name: 1 / 0)
        with pytest.raises(TypeError):
            objmodel.read_bytes(obj, libraries=lambda name: "text, not bytes")
    with pytest.raises(TypeError):
        objmodel.read_bytes("v 0 0 0\n")  # text is not bytes


def test_read_bytes_in_threads_beside_each_other(generated):
    """Threads reading from memory at once, each calling back into Python for its library."""
    path = generated("exported", 60000)
    data = path.read_bytes()
    mtl = (path.parent / "generated.mtl").read_bytes()
    expected = read_quietly(path).indices.copy()
    results = [None] * 4

    def read(slot):
        results[slot] = objmodel.read_bytes(data, libraries=lambda name: mtl, threads=1)

    threads = [threading.Thread(target=read, args=(slot,)) for slot in range(len(results))]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    for model in results:
        assert np.array_equal(model.indices, expected)
        assert [m.name for m in model.materials] == ["surface"]


def test_paths_as_str_bytes_and_pathlike(tmp_path):
    for path in (str(SAMPLE), os.fsencode(SAMPLE), SAMPLE):
        assert len(objmodel.read(path).indices) == 432
    undecodable = tmp_path / os.fsdecode(b"caf\xe9.obj")
    shutil.copy(FIXTURES / "exported_polygons.obj", undecodable)
    assert len(read_quietly(undecodable).indices) > 0
    with pytest.raises(ValueError, match="null"):
        objmodel.read("sample\0camera.obj")
    with pytest.raises(TypeError):
        objmodel.read(42)


def test_files_that_cannot_be_opened(tmp_path):
    with pytest.raises(FileNotFoundError) as raised:
        objmodel.read(tmp_path / "missing.obj")
    assert raised.value.strerror == f"Failed to open a OBJ file to read: {tmp_path / 'missing.obj'}"
    with pytest.raises(IsADirectoryError):
        objmodel.read(tmp_path)
    if os.geteuid() != 0:  # root opens any file
        locked = write_file(tmp_path, "locked.obj", TRIANGLE)
        locked.chmod(0)
        with pytest.raises(PermissionError):
            objmodel.read(locked)


def test_a_rejected_file_is_a_value_error_with_the_readers_message(tmp_path):
    path = write_file(tmp_path, "bad.obj", b"v 0 0 0\nv 1 0 0\n\nf 1 2 9\n")
    with pytest.raises(ValueError, match=r"^Face index out of range in bad\.obj line 4: 9$"):
        objmodel.read(path)


def test_a_missing_library_is_a_warning(tmp_path):
    with pytest.warns(objmodel.ReadWarning) as caught:
        model = objmodel.read(HOSTILE / "library_missing.obj")
    assert [str(w.message) for w in caught] == [
        f"Failed to open a MTL file to read: {HOSTILE / 'no_such_library.mtl'}"]
    assert caught[0].filename == __file__  # points at the caller's line
    assert len(model.indices) == 1 and model.materials == []
    with warnings.catch_warnings():
        warnings.simplefilter("error", objmodel.ReadWarning)
        with pytest.raises(objmodel.ReadWarning):
            objmodel.read(HOSTILE / "library_missing.obj")


def test_failed_writes_are_os_errors(tmp_path):
    model = objmodel.read(SAMPLE)
    with pytest.raises(FileNotFoundError, match="Failed to open a file to save"):
        model.write(tmp_path / "no_folder" / "out.obj")
    (tmp_path / "taken.obj").mkdir()
    with pytest.raises(OSError, match="taken.obj"):
        model.write(tmp_path / "taken.obj")
    with pytest.raises(OSError, match="line break"):
        model.write(tmp_path / "two\nlines.obj")
    assert sorted(p.name for p in tmp_path.iterdir()) == ["taken.obj"]


@pytest.mark.skipif("OBJMODEL_SANITIZED" in os.environ,
                    reason="the sanitizers' runtime itself needs address space")
def test_running_out_of_memory_is_a_memory_error(generated):
    """A read, and a smoothing after a read, in a process whose address space ends a little
    beyond where it stands."""
    path = generated("scan", 400000)
    script = (
        "import resource, sys, numpy, objmodel\n"
        "def limit():\n"
        "    size = int(open('/proc/self/statm').read().split()[0]) * resource.getpagesize()\n"
        "    resource.setrlimit(resource.RLIMIT_AS, (size + (8 << 20),) * 2)\n"
        "model = objmodel.read(sys.argv[1], threads=1)\n"
        "before = model.normals.copy()\n"
        "limit()\n"
        "for step in (lambda: objmodel.read(sys.argv[1], threads=1),\n"
        "             lambda: model.smooth_normals(30)):\n"
        "    try:\n"
        "        step()\n"
        "    except MemoryError as error:\n"
        "        print('MemoryError:', error)\n"
        "print((model.normals == before).all())\n")
    result = subprocess.run([sys.executable, "-c", script, str(path)], capture_output=True,
                            text=True, timeout=60, env=dict(os.environ, OPENBLAS_NUM_THREADS="1"))
    assert result.stdout.splitlines() == [
        f"MemoryError: Out of memory reading {path}",
        "MemoryError: Out of memory while smoothing normals; the model is left as it was.",
        "True"], result.stderr


@pytest.mark.filterwarnings("ignore::objmodel.ReadWarning")
@pytest.mark.parametrize("read", ["read", "read_bytes"])
def test_a_read_leaves_the_gil_to_other_threads(read, generated):
    """Python code runs while another thread is inside a read. With a switch interval that
    never runs out, a thread holding the GIL keeps it until it blocks or ends: had the read
    kept it, the loop below would find the read done before its first step."""
    path = generated("exported", 100000)
    source = path if read == "read" else path.read_bytes()
    inside = threading.Event()
    done = threading.Event()

    def reader():
        inside.set()
        getattr(objmodel, read)(source, threads=1)
        done.set()

    interval = sys.getswitchinterval()
    sys.setswitchinterval(100)
    try:
        thread = threading.Thread(target=reader)
        thread.start()
        inside.wait()
        steps_during_read = 0
        while not done.is_set() and thread.is_alive():
            steps_during_read += 1
            time.sleep(0.001)  # gives the GIL back for the reader's return
        thread.join()
    finally:
        sys.setswitchinterval(interval)
    assert done.is_set()
    assert steps_during_read > 0


def test_operations_refuse_to_run_beside_a_rebuild(generated):
    model = read_quietly(generated("exported", 100000))
    started = threading.Event()
    errors = []

    def smooth():
        started.set()
        model.smooth_normals(30)

    thread = threading.Thread(target=smooth)
    thread.start()
    started.wait()
    # Whatever the order the threads run in, nothing may see half-rebuilt arrays: either
    # the smoothing is done and the arrays are whole, or the access is refused.
    while thread.is_alive():
        try:
            assert len(model.normals) == len(model.vertices)
        except RuntimeError as error:
            errors.append(str(error))
    thread.join()
    assert set(errors) <= {"The model is being rebuilt by another thread."}
