"""What the Python module's tests share: the programs they compare it with and the models they
read. ctest hands the paths over in the environment (tests/python/CMakeLists.txt):
OBJMODEL_SOURCE (the source tree), OBJMODEL_TOOL (the objmodel tool), OBJMODEL_ARRAYS
(model_arrays, the library's arrays as read in C++) and OBJMODEL_GENERATE (generate_obj,
absent without the benchmarks' generator); PYTHONPATH finds the module itself.
"""
import json
import os
import pathlib
import subprocess

import numpy as np
import pytest

SOURCE = pathlib.Path(os.environ.get("OBJMODEL_SOURCE", pathlib.Path(__file__).parents[2]))
TOOL = os.environ.get("OBJMODEL_TOOL")
ARRAYS = os.environ.get("OBJMODEL_ARRAYS")
GENERATE = os.environ.get("OBJMODEL_GENERATE")

SAMPLE = SOURCE / "sample" / "camera.obj"
FIXTURES = SOURCE / "tests" / "fixtures"
HOSTILE = SOURCE / "tests" / "hostile"

# The arrays model_arrays writes, in its order: name in the module, element type, columns.
ARRAY_LAYOUT = [
    ("vertices", np.float32, 3),
    ("colors", np.float32, 3),
    ("normals", np.float32, 3),
    ("texcoords", np.float32, 2),
    ("indices", np.uint32, 3),
    ("face_normals", np.float32, 3),
]


def need(program, what):
    if not program:
        pytest.skip(f"{what} was not built")
    return program


def library_arrays(path, tmp_path):
    """The arrays ObjModel::read gives for path in C++, by name, or the reader's message
    (a str) when it rejects the file."""
    out = tmp_path / "arrays.bin"
    result = subprocess.run([need(ARRAYS, "model_arrays"), str(path), str(out)],
                            capture_output=True, timeout=60)
    if result.returncode == 1:
        return result.stderr.decode("utf-8", "surrogateescape").rstrip("\n")
    assert result.returncode == 0, result.stderr
    data = out.read_bytes()
    arrays, position = {}, 0
    for name, dtype, columns in ARRAY_LAYOUT:
        count = int(np.frombuffer(data, np.uint64, 1, position)[0])
        position += 8
        arrays[name] = np.frombuffer(data, dtype, count, position).reshape(-1, columns)
        position += count * 4
    assert position == len(data)
    return arrays


def tool_info(path, *arguments):
    """objmodel info PATH --json as a dict."""
    result = subprocess.run([need(TOOL, "the objmodel tool"), "info", str(path), "--json",
                             *arguments], capture_output=True, timeout=60)
    assert result.returncode == 0, result.stderr
    return json.loads(result.stdout)


def tool(*arguments):
    """The objmodel tool's exit status, standard output and standard error."""
    result = subprocess.run([need(TOOL, "the objmodel tool"), *map(str, arguments)],
                            capture_output=True, timeout=60)
    return result.returncode, result.stdout.decode(), result.stderr.decode()


_generated = {}


@pytest.fixture(scope="session")
def generated(tmp_path_factory):
    """generated(shape, triangles): the path of a benchmark model (exported, scan or quads),
    written once per session."""
    folder = tmp_path_factory.mktemp("generated")

    def make(shape, triangles):
        key = (shape, triangles)
        if key not in _generated:
            path = folder / f"{shape}_{triangles}.obj"
            subprocess.run([need(GENERATE, "generate_obj"), shape, str(triangles), str(path)],
                           check=True, timeout=120)
            _generated[key] = path
        return _generated[key]

    return make
