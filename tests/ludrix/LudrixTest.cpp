// Ludrix is used by other programs through its exported names only, so the
// tests load the built library by path and look the functions up by name.
#include "Ludrix.h"
#include "LudrixCases.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Both export tests compare whole sets with this one, so an extra export fails them just as a
// missing one does. The names are the plain exported ones; the disassembly test puts MinGW's
// underscore in front itself.
const std::set<std::string> kExports = {
    "_GetPixelLine", "_CalcRealLine", "_CalibrPixel", "_CalcExponentPart"};

// Output of a command; empty when it could not be run. The binutils speak the
// user's language, and the tests run under the Russian locale.
std::string RunCommand(const std::string &command, int *status = nullptr)
{
    std::string out;
    // popen hands the line to a shell, so the assignment in front sets the locale for the first
    // command of the line only.
    FILE *pipe = ::popen(("LC_ALL=C " + command).c_str(), "r");
    // status is left untouched here, so a caller that checks it must start it at a non-zero value.
    if (!pipe)
        return out;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0)
        out.append(buf.data(), n);
    // This is a wait status, not a bare exit code: 0 means a normal exit with code 0.
    const int rc = ::pclose(pipe);
    if (status)
        *status = rc;
    return out;
}

// Keeps spaces and shell characters in a path literal. The path must hold no single quote itself.
std::string Quoted(const std::string &path) { return "'" + path + "'"; }

// Each test loads the library anew, and the four pointers are valid only until TearDown closes the
// handle.
class LudrixLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        // RTLD_NOW makes an unresolved symbol fail the load here and not at some later call.
        handle = ::dlopen(LUDRIX_SO_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << ::dlerror();
        Resolve(getPixelLine, "_GetPixelLine");
        Resolve(calcRealLine, "_CalcRealLine");
        Resolve(calibrPixel, "_CalibrPixel");
        Resolve(calcExponentPart, "_CalcExponentPart");
    }
    void TearDown() override
    {
        // TearDown runs even after SetUp failed, so the handle can still be null.
        if (handle)
            ::dlclose(handle);
    }
    template <typename Fn> void Resolve(Fn *&fn, const char *name)
    {
        fn = reinterpret_cast<Fn *>(::dlsym(handle, name));
        // A fatal failure leaves only Resolve, so SetUp still looks up the remaining names;
        // googletest then skips the test body, and no null pointer is called.
        ASSERT_NE(fn, nullptr) << name << ": " << ::dlerror();
    }

    void *handle = nullptr;
    // The pointer types follow the header's declarations, and decltype doesn't evaluate its
    // operand, so the test needs no linking against the library.
    decltype(::_GetPixelLine) *getPixelLine = nullptr;
    decltype(::_CalcRealLine) *calcRealLine = nullptr;
    decltype(::_CalibrPixel) *calibrPixel = nullptr;
    decltype(::_CalcExponentPart) *calcExponentPart = nullptr;
};

TEST_F(LudrixLibrary, PixelLineIsTheDistanceEitherWay)
{
    for (const auto &r : kLudrixPixelLineCases) {
        SCOPED_TRACE(testing::Message() << "(" << r.x1 << ", " << r.y1 << ") - (" << r.x2
                                        << ", " << r.y2 << ")");
        // Equality is exact, without tolerance. In the wrapping row the difference is -1 one way
        // and 1 the other, and both give length 1.
        EXPECT_EQ(getPixelLine(r.x1, r.y1, r.x2, r.y2), r.length);
        EXPECT_EQ(getPixelLine(r.x2, r.y2, r.x1, r.y1), r.length);
    }
}

TEST_F(LudrixLibrary, RealLineAndPixelSizeUseTheirArgumentsInOrder)
{
    for (const auto &r : kLudrixRealLineCases)
        EXPECT_EQ(calcRealLine(r.first, r.second), r.result) << r.first << " * " << r.second;
    // These rows show the order of the arguments: (200, 100) must give 0.5, while swapped operands
    // would give 2.
    for (const auto &r : kLudrixCalibrPixelCases)
        EXPECT_EQ(calibrPixel(r.first, r.second), r.result) << r.second << " / " << r.first;
}

TEST_F(LudrixLibrary, ExponentPartTruncatesTheFloatsLogarithmTowardsZero)
{
    // The logarithm of 0.05 is about -1.3, so truncation gives -1 where rounding down would give
    // -2.
    for (const auto &r : kLudrixExponentCases)
        EXPECT_EQ(calcExponentPart(r.value), r.exponent) << "value " << r.value;
}

TEST(LudrixSharedObject, ExportsExactlyTheFourFunctions)
{
    // Starts at -1 so that a command that never ran fails the check below.
    int status = -1;
    const std::string out =
        RunCommand(std::string(LUDRIX_NM) + " -D --defined-only " + Quoted(LUDRIX_SO_PATH),
                   &status);
    ASSERT_EQ(status, 0) << out;
    std::set<std::string> names;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::vector<std::string> f{std::istream_iterator<std::string>(fields), {}};
        if (!f.empty()) {
            // A defined symbol is printed as address, type and name; T is a global symbol in the
            // code section, so exported data fails here.
            EXPECT_TRUE(f.size() != 3 || f[1] == "T") << line;
            names.insert(f.back());
        }
    }
    EXPECT_EQ(names, kExports) << out;
}

TEST(LudrixSharedObject, SonameCarriesTheMajorVersion)
{
    const std::string out =
        RunCommand(std::string(LUDRIX_OBJDUMP) + " -p " + Quoted(LUDRIX_SO_PATH));
    std::smatch m;
    ASSERT_TRUE(std::regex_search(out, m, std::regex(R"(SONAME\s+(\S+))"))) << out;
    // The literal pins the name that dependent programs record; the next check holds the build's
    // own macro to it.
    EXPECT_EQ(m[1].str(), "libLudrix.so.1");
    EXPECT_EQ(m[1].str(), LUDRIX_SONAME);
    EXPECT_NE(std::string(LUDRIX_SO_PATH).find("libLudrix.so.1.0.0.0"), std::string::npos);
}

class LudrixDll : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::strlen(LUDRIX_DLL) == 0)
            GTEST_SKIP() << "Ludrix.dll is not built here (no MinGW i686 cross compiler)";
    }
    bool NeedObjdump()
    {
        // True when the tool is available; callers skip on false. GTEST_SKIP returns from the
        // function it stands in, so it has to be in the test body.
        return std::strlen(LUDRIX_MINGW_OBJDUMP) > 0;
    }
    std::string Objdump(const std::string &options)
    {
        return RunCommand(std::string(LUDRIX_MINGW_OBJDUMP) + " " + options + " " +
                          Quoted(LUDRIX_DLL));
    }
};

TEST_F(LudrixDll, ExportTableHoldsExactlyTheFourNames)
{
    if (!NeedObjdump())
        GTEST_SKIP() << "i686-w64-mingw32-objdump is not installed";
    const std::string out = Objdump("-p");
    EXPECT_NE(out.find("file format pei-i386"), std::string::npos) << out;
    const size_t table = out.find("[Ordinal/Name Pointer] Table");
    ASSERT_NE(table, std::string::npos) << out;
    std::set<std::string> names;
    std::istringstream lines(out.substr(table));
    std::string line;
    // Drops the table's heading; the entries then run up to the first blank line.
    std::getline(lines, line);
    const std::regex entry(R"(^\s*\[\s*\d+\]\s+(\S+)\s*$)");
    while (std::getline(lines, line) && !line.empty()) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, entry)) << line;
        names.insert(m[1].str());
    }
    EXPECT_EQ(names, kExports) << out.substr(table);
}

// Caller-cleans: a function that removed its own arguments would end with
// "ret $n". The C symbols carry MinGW's extra leading underscore.
TEST_F(LudrixDll, ExportsLeaveTheArgumentsToTheCaller)
{
    if (!NeedObjdump())
        GTEST_SKIP() << "i686-w64-mingw32-objdump is not installed";
    for (const std::string &name : kExports) {
        const std::string out = Objdump("-d --no-show-raw-insn --disassemble=_" + name);
        SCOPED_TRACE(name);
        const size_t body = out.find("<_" + name + ">:");
        ASSERT_NE(body, std::string::npos) << out;
        const std::string code = out.substr(body);
        // A plain ret must be found first, or an empty disassembly would pass the next check.
        // Callee-cleans _GetPixelLine, with four 4-byte arguments, would end in "ret $0x10".
        EXPECT_TRUE(std::regex_search(code, std::regex(R"(\sret\s*\n)"))) << code;
        EXPECT_FALSE(std::regex_search(code, std::regex(R"(\sret\s+\$)"))) << code;
    }
}

// Little-endian UTF-16 for ASCII input only, with no terminator added: "1." becomes 31 00 2E 00.
std::string Utf16(const std::string &ascii)
{
    std::string out;
    for (char c : ascii) {
        out.push_back(c);
        out.push_back('\0');
    }
    return out;
}

uint32_t Le32(const std::string &bytes, size_t at)
{
    uint32_t v = 0;
    // Goes from the highest byte down, so 00 00 01 00 gives 0x00010000. The cast stops bytes from
    // 0x80 up from being sign-extended, and at() throws past the end.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(bytes.at(at + i));
    return v;
}

TEST_F(LudrixDll, VersionResourceSaysOnePointZero)
{
    std::ifstream in(LUDRIX_DLL, std::ios::binary);
    ASSERT_TRUE(in) << LUDRIX_DLL;
    const std::string pe{std::istreambuf_iterator<char>(in), {}};

    const size_t key = pe.find(Utf16("VS_VERSION_INFO"));
    ASSERT_NE(key, std::string::npos);
    // The signature that opens VS_FIXEDFILEINFO, 0xFEEF04BD in little-endian order. Searching from
    // the key on passes over equal bytes earlier in the file.
    const size_t fixed = pe.find(std::string("\xBD\x04\xEF\xFE", 4), key);
    ASSERT_NE(fixed, std::string::npos);
    // The high word of each upper half is the major version, so 0x00010000 reads 1.0.
    EXPECT_EQ(Le32(pe, fixed + 8), 0x00010000u) << "file version high";
    EXPECT_EQ(Le32(pe, fixed + 12), 0u) << "file version low";
    EXPECT_EQ(Le32(pe, fixed + 16), 0x00010000u) << "product version high";
    EXPECT_EQ(Le32(pe, fixed + 20), 0u) << "product version low";
    EXPECT_EQ(Le32(pe, fixed + 36), 2u) << "file type: DLL";

    const std::string block = pe.substr(fixed);
    // After a 6-byte header, "FileVersion" and its terminator end at byte 30 and need two bytes of
    // padding, while "ProductVersion" ends at 36 and needs none; hence one or more zero pairs.
    for (const char *entry : {"FileVersion", "ProductVersion"}) {
        // Key, its terminator, padding to four bytes, then the value.
        const std::regex value(Utf16(entry) + std::string("(\\x00\\x00)+") + Utf16("1.0.0.0") +
                               std::string("\\x00\\x00"));
        EXPECT_TRUE(std::regex_search(block, value)) << entry;
    }
    EXPECT_NE(block.find(Utf16("041904E3")), std::string::npos) << "string table";
    const size_t translation = block.find(Utf16("Translation"));
    ASSERT_NE(translation, std::string::npos);
    // The same pair as the string table's key, here as two little-endian words: 0x0419, then
    // 0x04E3, which is 1251.
    EXPECT_NE(block.find(std::string("\x19\x04\xE3\x04", 4), translation), std::string::npos)
        << "translation 0419, code page 1251";
}

} // namespace
