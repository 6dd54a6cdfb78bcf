// ModelGenerator: writes grid models with std::to_chars into a large buffer; a 2-million-
// triangle file is about 150 MB and takes a few seconds.
#include "bench/ModelGenerator.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace
{

// Collects output in memory and hands it to the stream in blocks of about 1 MiB. Calls chain
// because each append returns the writer. Only put() checks how full the buffer is, so callers
// must end each short run of text and numbers with a put(), as every line below does with its
// newline.
class Writer
{
public:
    explicit Writer(std::FILE* file_)
        : file(file_)
    {
        buffer.reserve(CAPACITY);
    }
    // Sends whatever is left, so the writer must be destroyed before its stream is closed. After
    // an explicit flush() the buffer is empty and this writes nothing.
    ~Writer() { flush(); }
    // A copy would hold the same pending bytes and write them a second time.
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    Writer& text(const char* s)
    {
        while (*s != '\0')
            buffer.push_back(*s++);
        return *this;
    }
    // Six significant digits, as exporters write them.
    Writer& real(double value)
    {
        // Ample: six digits with sign, point and exponent, such as -1.23457e-308, take 13
        // characters. to_chars adds no terminator, so result.ptr marks the end.
        char digits[32];
        const auto result =
            std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 6);
        buffer.insert(buffer.end(), digits, result.ptr);
        return *this;
    }
    Writer& integer(std::size_t value)
    {
        char digits[24];
        const auto result = std::to_chars(digits, digits + sizeof digits, value);
        buffer.insert(buffer.end(), digits, result.ptr);
        return *this;
    }
    Writer& put(char c)
    {
        buffer.push_back(c);
        // The 256 bytes of headroom let the unchecked appends between two put() calls fit the
        // reserved space; a longer run would still be correct but make the vector grow.
        if (buffer.size() >= CAPACITY - 256)
            flush();
        return *this;
    }
    bool flush()
    {
        const bool ok = std::fwrite(buffer.data(), 1, buffer.size(), file) == buffer.size();
        buffer.clear();
        return ok;
    }

private:
    static constexpr std::size_t CAPACITY = std::size_t(1) << 20;
    // Borrowed: the caller opens and closes it.
    std::FILE* file;
    std::vector<char> buffer;
};

// A gently waving surface: z and its normal from sines, so that values fill six digits.
double heightAt(double x, double y)
{
    return 0.25 * std::sin(1.7 * x) * std::cos(1.3 * y);
}

}  // namespace

const char* modelShapeName(ModelShape shape)
{
    // The names become part of the generated file names, so changing one makes existing files go
    // unused.
    switch (shape)
    {
    case ModelShape::Exported:
        return "exported";
    case ModelShape::Scan:
        return "scan";
    case ModelShape::ScanQuads:
        return "quads";
    }
    return "unknown";
}

std::string writeGeneratedModel(ModelShape shape, std::size_t triangleCount,
                                const std::string& path)
{
    // Two triangles per cell, rounded up: 5 triangles need 3 cells and give 6.
    const std::size_t cellCount = (triangleCount + 1) / 2;
    std::size_t columns = static_cast<std::size_t>(std::sqrt(static_cast<double>(cellCount)));
    // A count of 0 gives no columns, which would divide by zero in rows and step.
    if (columns == 0)
        columns = 1;
    // Rounded up, so the last row may be partly filled: 100000 triangles make 50000 cells, 223
    // columns and 225 rows, with 48 cells in the last row. The points of that row are all written,
    // used or not.
    const std::size_t rows = (cellCount + columns - 1) / columns;
    const std::size_t pointColumns = columns + 1;
    const std::size_t pointCount = pointColumns * (rows + 1);

    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return "";
    bool ok = true;
    {
        // Lives in its own block so that its destructor runs before fclose.
        Writer out(file);
        // The columns span x from -5 to 5; y uses the same step, which keeps the cells square.
        const double step = 10.0 / static_cast<double>(columns);
        if (shape == ModelShape::Exported)
        {
            // Must match the name in the mtllib line. It depends on the folder alone, so exported
            // models in one folder share it, and it stays valid when the model is renamed.
            const std::filesystem::path library =
                std::filesystem::path(path).parent_path() / "generated.mtl";
            out.text("# Generated grid: ").integer(2 * cellCount).text(" triangles").put('\n');
            out.text("mtllib generated.mtl").put('\n');
            if (std::FILE* mtl = std::fopen(library.string().c_str(), "wb"))
            {
                std::fputs("newmtl surface\nKa 0.2 0.2 0.2\nKd 0.8 0.7 0.6\nKs 0.5 0.5 0.5\n"
                           "Ns 64\nmap_Kd surface.png\n",
                           mtl);
                std::fclose(mtl);
            }
        }
        else
        {
            out.text("# Generated scan: ").integer(2 * cellCount).text(" triangles").put('\n');
        }
        // Row by row, x fastest. The vt and vn loops keep this order, so one index serves all
        // three in a face.
        for (std::size_t p = 0; p < pointCount; ++p)
        {
            const double x = static_cast<double>(p % pointColumns) * step - 5.0;
            const double y = static_cast<double>(p / pointColumns) * step - 5.0;
            // The small offsets give round grid coordinates a full set of digits: x = -5 is
            // written as -4.99988 instead of -5.
            out.text("v ").real(x + 0.000123).put(' ').real(y - 0.000321).put(' ');
            out.real(heightAt(x, y)).put('\n');
        }
        if (shape == ModelShape::Exported)
        {
            for (std::size_t p = 0; p < pointCount; ++p)
            {
                const double u =
                    static_cast<double>(p % pointColumns) / static_cast<double>(columns);
                const double v = static_cast<double>(p / pointColumns) / static_cast<double>(rows);
                out.text("vt ").real(u * 0.987654).put(' ').real(v * 0.987654).put('\n');
            }
            for (std::size_t p = 0; p < pointCount; ++p)
            {
                const double x = static_cast<double>(p % pointColumns) * step - 5.0;
                const double y = static_cast<double>(p / pointColumns) * step - 5.0;
                // Partial derivatives of heightAt: 0.25 * 1.7 = 0.425 and 0.25 * 1.3 = 0.325. They
                // must change together with it. The normal is (-dx, -dy, 1) divided by its length.
                const double dx = 0.425 * std::cos(1.7 * x) * std::cos(1.3 * y);
                const double dy = -0.325 * std::sin(1.7 * x) * std::sin(1.3 * y);
                const double length = std::sqrt(dx * dx + dy * dy + 1.0);
                out.text("vn ").real(-dx / length).put(' ').real(-dy / length).put(' ');
                out.real(1.0 / length).put('\n');
            }
            out.text("g surface").put('\n').text("usemtl surface").put('\n');
        }
        for (std::size_t cell = 0; cell < cellCount; ++cell)
        {
            // Corners a b c d counter-clockwise, 1-based.
            const std::size_t a = (cell / columns) * pointColumns + cell % columns + 1;
            // b is the next point in the row, c and d lie one row further. With 2 columns (3
            // points per row), cell 3 has a = 5, b = 6, c = 9, d = 8, giving triangles 5 6 9 and 5
            // 9 8.
            const std::size_t b = a + 1;
            const std::size_t c = b + pointColumns;
            const std::size_t d = a + pointColumns;
            const std::size_t triangles[2][3] = {{a, b, c}, {a, c, d}};
            switch (shape)
            {
            case ModelShape::Exported:
                for (const auto& triangle : triangles)
                {
                    out.put('f');
                    for (std::size_t corner : triangle)
                    {
                        out.put(' ').integer(corner).put('/').integer(corner).put('/');
                        out.integer(corner);
                    }
                    out.put('\n');
                }
                break;
            case ModelShape::Scan:
                for (const auto& triangle : triangles)
                {
                    out.put('f');
                    for (std::size_t corner : triangle)
                        out.put(' ').integer(corner);
                    out.put('\n');
                }
                break;
            case ModelShape::ScanQuads:
                out.put('f').put(' ').integer(a).put(' ').integer(b).put(' ').integer(c);
                out.put(' ').integer(d).put('\n');
                break;
            }
        }
        // Called explicitly because the destructor cannot report a failure.
        ok = out.flush();
    }
    // fclose stands first so that it runs even when ok is already false; it can also report a late
    // write error.
    ok = std::fclose(file) == 0 && ok;
    return ok ? path : "";
}

std::string generatedModelPath(ModelShape shape, std::size_t triangleCount,
                               const std::string& folder)
{
    std::error_code error;
    // A failure here is not tested; it shows when the file cannot be opened.
    std::filesystem::create_directories(folder, error);
    const std::string path =
        (std::filesystem::path(folder) /
         (std::string(modelShapeName(shape)) + "_" + std::to_string(triangleCount) + ".obj"))
            .string();
    // Existence is the only test, so after a change to the generator old files must be deleted to
    // take effect.
    if (std::filesystem::is_regular_file(path, error))
        return path;
    // Written under another name first, so that an interrupted run leaves no half file.
    const std::string partial = path + ".partial";
    if (writeGeneratedModel(shape, triangleCount, partial).empty())
        return "";
    // Same folder, so this is a plain rename, and the final name appears only once the model is
    // written.
    std::filesystem::rename(partial, path, error);
    if (error)
        return "";
    return path;
}
