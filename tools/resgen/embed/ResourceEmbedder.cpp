// Turns the files of resources/ into C++ sources at build time, so the module carries every
// file it needs and nothing is read from disk at run time.
//
//   quorvelin-embed data  <file> <out.cpp>           one file's bytes as a constant
//   quorvelin-embed index <out-dir> <file> [file...]  the header, the name lists and the lookups
//
// Outputs are only rewritten when their text changes, so an unchanged resource does not
// recompile. Plain C++ with no framework, so the build can run it before anything else.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
const char* const registryNamespace = "EmbeddedResources";

std::string fileNameOf (const std::string& path)
{
    const auto slash = path.find_last_of ('/');
    return slash == std::string::npos ? path : path.substr (slash + 1);
}

/** The source file name with every character that cannot stand in an identifier dropped and
    the final '.' replaced by '_'. */
std::string resourceNameFor (const std::string& fileName)
{
    const auto lastDot = fileName.find_last_of ('.');
    std::string name;

    for (std::size_t i = 0; i < fileName.size(); ++i)
    {
        const char c = fileName[i];

        if (i == lastDot)
            name += '_';
        else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')
            name += c;
    }

    if (!name.empty() && name[0] >= '0' && name[0] <= '9')
        name.insert (0, "_");

    return name;
}

/** h = 31 h + c over the name's bytes, each byte taken as a signed 8-bit value. */
std::uint32_t hashOf (const std::string& name)
{
    std::uint32_t hash = 0;

    for (const char c : name)
        hash = 31u * hash + static_cast<std::uint32_t> (static_cast<std::int32_t> (static_cast<signed char> (c)));

    return hash;
}

bool readFile (const std::string& path, std::vector<unsigned char>& bytes)
{
    std::FILE* in = std::fopen (path.c_str(), "rb");

    if (in == nullptr)
        return false;

    bytes.clear();
    unsigned char chunk[65536];

    for (std::size_t n; (n = std::fread (chunk, 1, sizeof (chunk), in)) > 0;)
        bytes.insert (bytes.end(), chunk, chunk + n);

    const bool ok = std::ferror (in) == 0;
    std::fclose (in);
    return ok;
}

/** Leaves an output untouched when its text is already right, so it does not recompile. */
bool writeIfChanged (const std::string& path, const std::string& text)
{
    std::vector<unsigned char> old;

    if (readFile (path, old) && old.size() == text.size() &&
        std::equal (old.begin(), old.end(), text.begin(), text.end(),
                    [] (unsigned char a, char b) { return a == static_cast<unsigned char> (b); }))
        return true;

    std::FILE* out = std::fopen (path.c_str(), "wb");

    if (out == nullptr)
        return false;

    const bool ok = std::fwrite (text.data(), 1, text.size(), out) == text.size();
    return std::fclose (out) == 0 && ok;
}

int writeData (const std::string& inputPath, const std::string& outputPath)
{
    std::vector<unsigned char> bytes;

    if (!readFile (inputPath, bytes))
    {
        std::cerr << "quorvelin-embed: cannot read " << inputPath << "\n";
        return 1;
    }

    const auto name = resourceNameFor (fileNameOf (inputPath));
    std::ostringstream text;
    text << "// Generated from " << fileNameOf (inputPath) << " by quorvelin-embed. Do not edit.\n\n"
         << "namespace " << registryNamespace << "\n{\n"
         << "static const unsigned char " << name << "_bytes[] = {";

    for (std::size_t i = 0; i < bytes.size(); ++i)
    {
        if (i % 24 == 0)
            text << "\n    ";

        text << static_cast<unsigned> (bytes[i]) << (i + 1 < bytes.size() ? "," : "");
    }

    if (bytes.empty())
        text << "0";

    text << "\n};\n\n"
         << "extern const char* const " << name << " = reinterpret_cast<const char*> (" << name << "_bytes);\n"
         << "} // namespace " << registryNamespace << "\n";

    return writeIfChanged (outputPath, text.str()) ? 0 : 1;
}

struct Entry
{
    std::string fileName, name;
    std::size_t size = 0;
    std::uint32_t hash = 0;
};

int writeIndex (const std::string& outputFolder, const std::vector<std::string>& inputs)
{
    std::vector<Entry> entries;
    std::map<std::uint32_t, std::string> byHash;

    for (const auto& path : inputs)
    {
        std::vector<unsigned char> bytes;

        if (!readFile (path, bytes))
        {
            std::cerr << "quorvelin-embed: cannot read " << path << "\n";
            return 1;
        }

        Entry e;
        e.fileName = fileNameOf (path);
        e.name = resourceNameFor (e.fileName);
        e.size = bytes.size();
        e.hash = hashOf (e.name);

        if (e.size > 0x7fffffff)
        {
            std::cerr << "quorvelin-embed: " << path << " is too large for a 32-bit size\n";
            return 1;
        }

        const auto [it, inserted] = byHash.emplace (e.hash, e.name);

        if (!inserted)
        {
            std::cerr << "quorvelin-embed: " << e.name << " and " << it->second
                      << (it->second == e.name ? " are the same resource name" : " have the same hash") << "; rename one\n";
            return 1;
        }

        entries.push_back (e);
    }

    std::ostringstream header;
    header << "// Generated by quorvelin-embed from the files of resources/. Do not edit.\n"
           << "#pragma once\n\n"
           << "namespace " << registryNamespace << "\n{\n";

    for (const auto& e : entries)
        header << "extern const char* const " << e.name << ";\n"
               << "const int " << e.name << "Size = " << e.size << ";\n\n";

    header << "/** Number of embedded files. */\n"
           << "const int namedResourceListSize = " << entries.size() << ";\n\n"
           << "/** Resource names, in registry order. */\n"
           << "extern const char* const namedResourceList[];\n\n"
           << "/** Source file names, at the same indices as the resource names. */\n"
           << "extern const char* const originalFilenames[];\n\n"
           << "/** The data of the resource whose name has the same hash as resourceName, with its size in\n"
           << "    dataSizeInBytes; null and 0 for a null, empty or unknown name. */\n"
           << "const char* find (const char* resourceName, int& dataSizeInBytes) noexcept;\n\n"
           << "/** The source file name of the resource with exactly this name, or null. */\n"
           << "const char* getOriginalFilename (const char* resourceName) noexcept;\n"
           << "} // namespace " << registryNamespace << "\n";

    std::ostringstream source;
    source << "// Generated by quorvelin-embed from the files of resources/. Do not edit.\n\n"
           << "#include \"resources/EmbeddedResources.h\"\n\n"
           << "#include <cstdint>\n#include <cstring>\n\n"
           << "namespace " << registryNamespace << "\n{\n"
           << "extern const char* const namedResourceList[] = {\n";

    for (const auto& e : entries)
        source << "    \"" << e.name << "\",\n";

    source << "};\n\nextern const char* const originalFilenames[] = {\n";

    for (const auto& e : entries)
        source << "    \"" << e.fileName << "\",\n";

    source << "};\n\n"
           << "const char* find (const char* resourceName, int& dataSizeInBytes) noexcept\n{\n"
           << "    dataSizeInBytes = 0;\n\n"
           << "    if (resourceName == nullptr || *resourceName == 0)\n"
           << "        return nullptr;\n\n"
           << "    std::uint32_t hash = 0;\n\n"
           << "    for (const char* c = resourceName; *c != 0; ++c)\n"
           << "        hash = 31u * hash + static_cast<std::uint32_t> (static_cast<std::int32_t> (static_cast<signed char> "
              "(*c)));\n\n"
           << "    switch (hash)\n    {\n";

    for (const auto& e : entries)
        source << "        case " << e.hash << "u:\n"
               << "            dataSizeInBytes = " << e.name << "Size;\n"
               << "            return " << e.name << ";\n";

    source << "        default:\n"
           << "            return nullptr;\n"
           << "    }\n}\n\n"
           << "const char* getOriginalFilename (const char* resourceName) noexcept\n{\n"
           << "    if (resourceName == nullptr)\n"
           << "        return nullptr;\n\n"
           << "    for (int i = 0; i < namedResourceListSize; ++i)\n"
           << "        if (std::strcmp (namedResourceList[i], resourceName) == 0)\n"
           << "            return originalFilenames[i];\n\n"
           << "    return nullptr;\n}\n"
           << "} // namespace " << registryNamespace << "\n";

    const bool ok = writeIfChanged (outputFolder + "/EmbeddedResources.h", header.str()) &&
                    writeIfChanged (outputFolder + "/EmbeddedResources.cpp", source.str());
    return ok ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    const std::vector<std::string> args (argv + 1, argv + argc);

    if (args.size() == 3 && args[0] == "data")
        return writeData (args[1], args[2]);

    if (args.size() >= 2 && args[0] == "index")
        return writeIndex (args[1], std::vector<std::string> (args.begin() + 2, args.end()));

    std::cerr << "usage: quorvelin-embed data <file> <out.cpp>\n"
                 "       quorvelin-embed index <out-dir> <file>...\n";
    return 2;
}
