// The model summary: overall counts and the box, then one block per group and per material.
// Labels are right-aligned (16 characters for counts and groups, 11 for materials) by the
// blanks inside the literals; floats use whatever format the stream already has.
#include "model/ObjModel.h"

#include <iostream>
#include <locale>
#include <ostream>
#include <sstream>

namespace
{
// "(r, g, b, a)" in the stream's current float format.
void printColour(std::ostream& out, const float (&colour)[4])
{
    out << "(" << colour[0] << ", " << colour[1] << ", " << colour[2] << ", " << colour[3] << ")";
}
}  // namespace

std::string BoundingBox::toString() const
{
    // The box is stored per axis; the text lists the minimum corner, then the maximum one.
    std::ostringstream text;
    text.imbue(std::locale::classic());  // a string stream takes the global locale otherwise
    text.setf(std::ios::fixed, std::ios::floatfield);
    text.precision(3);
    text << "(" << minX << ", " << minY << ", " << minZ << ") - (" << maxX << ", " << maxY << ", "
         << maxZ << ")";
    return text.str();
}

void ObjModel::printSummary() const
{
    printSummary(std::cout);
}

void ObjModel::printSummary(std::ostream& out) const
{
    out << "===== ObjModel =====\n";
    out << "Triangle Count: " << indices.size() / 3 << "\n";
    out << "   Index Count: " << indices.size() << "\n";
    out << "  Bounding Box: " << boundingBox.toString() << "\n";
    out << "   Group Count: " << groups.size() << "\n";
    out << "Material Count: " << materials.size() << "\n";
    out << "  Vertex Count: " << vertices.size() / 3 << "\n";
    out << "  Normal Count: " << normals.size() / 3 << "\n";
    out << "TexCoord Count: " << texCoords.size() / 2 << std::endl;

    for (std::size_t i = 0; i < groups.size(); ++i)
    {
        const ObjGroup& group = groups[i];
        out << "\n[Group " << i << "]\n";
        out << "    Group Name: " << group.name << "\n";
        out << " Material Name: " << group.materialName << "\n";
        out << "   Index Count: " << group.indexCount << "\n";
        out << "  Index Offset: " << group.indexOffset << std::endl;
    }

    for (std::size_t i = 0; i < materials.size(); ++i)
    {
        const ObjMaterial& material = materials[i];
        out << "\n[Material " << i << "]\n";
        out << "     Name: " << material.name << "\n";
        out << "  Texture: " << material.textureName << "\n";
        out << "  Ambient: ";
        printColour(out, material.ambient);
        out << "\n";
        out << "  Diffuse: ";
        printColour(out, material.diffuse);
        out << "\n";
        out << " Specular: ";
        printColour(out, material.specular);
        out << "\n";
        out << "Shininess: " << material.shininess << std::endl;
    }

    // Leaves an empty line after the report.
    out << std::endl;
}
