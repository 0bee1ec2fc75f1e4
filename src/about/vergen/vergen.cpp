// Build-time tool: turns a version description (UTF-8 text) into the
// VS_VERSIONINFO block exactly as a resource compiler stores it in a PE
// resource, and writes it three ways:
//   --cpp  a C++ source that puts the block into a named ELF section,
//   --bin  the raw block (tests compare it with what the reader finds),
//   --rc   a resource script with the same contents (Windows builds, and a
//          cross-check against the toolchain's resource compiler).
// Plain C++ on purpose: it runs on the build host before anything else.
//
// Description lines ('#' starts a comment):
//   FILEVERSION 1.0.0.34        PRODUCTVERSION 1.0.0.34
//   FILEFLAGSMASK 0x3F  FILEFLAGS 0  FILEOS 0x40004  FILETYPE 1  FILESUBTYPE 0
//   TRANSLATION 0x0419 1251
//   VALUE Name=Text             (one per string entry, in file order)

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Each field has a default, so an empty description still builds a block. Language 0 with code
// page 1200 (0x04B0) names the string table 000004B0. A repeated VALUE name stays in values as a
// second entry.
struct Description {
  uint16_t fileVersion[4] = {0, 0, 0, 0};
  uint16_t productVersion[4] = {0, 0, 0, 0};
  uint32_t flagsMask = 0x3F, flags = 0, os = 0x40004, type = 1, subtype = 0;
  uint16_t language = 0, codePage = 1200;
  std::vector<std::pair<std::string, std::string>> values;
};

[[noreturn]] void fail(const std::string &msg) {
  std::cerr << "vergen: " << msg << "\n";
  std::exit(1);
}

std::string trim(const std::string &s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// Base 0 lets the prefix choose the base: 0x3F is hexadecimal, 1251 decimal, and a leading zero
// means octal, so 010 is 8. unsigned long can be wider than 32 bits, so the range is checked
// before the cast.
uint32_t number(const std::string &s, int line) {
  char *end = nullptr;
  unsigned long v = std::strtoul(s.c_str(), &end, 0);
  if (s.empty() || *end != '\0' || v > 0xFFFFFFFFul) fail("line " + std::to_string(line) + ": bad number '" + s + "'");
  return uint32_t(v);
}

// Needs four parts of 0 to 65535, since build packs two of them into one 32-bit word. The test for
// i == 4 comes before the store, so a fifth part never writes past the array.
void version(const std::string &s, uint16_t out[4], int line) {
  std::stringstream in(s);
  std::string part;
  int i = 0;
  while (std::getline(in, part, '.')) {
    if (i == 4) fail("line " + std::to_string(line) + ": version has more than four parts");
    uint32_t v = number(part, line);
    if (v > 0xFFFF) fail("line " + std::to_string(line) + ": version part above 65535");
    out[i++] = uint16_t(v);
  }
  if (i != 4) fail("line " + std::to_string(line) + ": version needs four parts");
}

// A repeated keyword replaces the earlier setting, while each VALUE adds an entry. The first bad
// line ends the tool through fail, so no half-read description is returned.
Description parse(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) fail("cannot read " + path);
  Description d;
  std::string raw;
  int line = 0;
  while (std::getline(in, raw)) {
    ++line;
    // Binary mode leaves the CR of a CRLF ending here. It must go from raw itself, because VALUE
    // takes its text from raw and would keep it.
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    std::string t = trim(raw);
    if (t.empty() || t[0] == '#') continue;
    size_t sp = t.find_first_of(" \t");
    std::string key = t.substr(0, sp);
    std::string rest = sp == std::string::npos ? std::string() : trim(t.substr(sp));
    if (key == "FILEVERSION") version(rest, d.fileVersion, line);
    else if (key == "PRODUCTVERSION") version(rest, d.productVersion, line);
    else if (key == "FILEFLAGSMASK") d.flagsMask = number(rest, line);
    else if (key == "FILEFLAGS") d.flags = number(rest, line);
    else if (key == "FILEOS") d.os = number(rest, line);
    else if (key == "FILETYPE") d.type = number(rest, line);
    else if (key == "FILESUBTYPE") d.subtype = number(rest, line);
    else if (key == "TRANSLATION") {
      std::stringstream ts(rest);
      std::string lang, cp;
      ts >> lang >> cp;
      uint32_t l = number(lang, line), c = number(cp, line);
      if (l > 0xFFFF || c > 0xFFFF) fail("line " + std::to_string(line) + ": translation out of range");
      d.language = uint16_t(l);
      d.codePage = uint16_t(c);
    } else if (key == "VALUE") {
      // The text after '=' is kept as written, blanks included.
      size_t vs = raw.find("VALUE");
      // t begins with the keyword, so the first VALUE in raw is the keyword itself, and 5 is its
      // length. t would not do, having lost its trailing blanks.
      std::string body = raw.substr(vs + 5);
      // Only the first '=' separates: VALUE Comments=a=b gives the name Comments and the text a=b.
      size_t eq = body.find('=');
      if (eq == std::string::npos) fail("line " + std::to_string(line) + ": VALUE needs Name=Text");
      std::string name = trim(body.substr(0, eq));
      if (name.empty()) fail("line " + std::to_string(line) + ": empty VALUE name");
      d.values.emplace_back(name, body.substr(eq + 1));
    } else {
      fail("line " + std::to_string(line) + ": unknown keyword '" + key + "'");
    }
  }
  return d;
}

// The lead byte gives the sequence length and the top bits, and each continuation byte adds six
// more: D0 98 starts as 0x10 and ends as 0x10 << 6 | 0x18 = 0x0418. A stray continuation byte or a
// cut sequence ends the tool.
std::u16string utf16(const std::string &s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    auto c = uint8_t(s[i]);
    uint32_t cp;
    int n;
    if (c < 0x80) { cp = c; n = 1; }
    else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; n = 2; }
    else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; n = 3; }
    else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; n = 4; }
    else fail("text is not UTF-8: " + s);
    if (i + n > s.size()) fail("text is not UTF-8: " + s);
    for (int k = 1; k < n; ++k) {
      auto cc = uint8_t(s[i + k]);
      if ((cc & 0xC0) != 0x80) fail("text is not UTF-8: " + s);
      cp = (cp << 6) | (cc & 0x3F);
    }
    i += n;
    if (cp >= 0x10000) {
      // Beyond 16 bits a code point becomes a surrogate pair: 0x1F600 less 0x10000 is 0xF600,
      // which gives 0xD83D and 0xDE00.
      cp -= 0x10000;
      out.push_back(char16_t(0xD800 + (cp >> 10)));
      out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(char16_t(cp));
    }
  }
  return out;
}

// One node of the block: wLength, wValueLength, wType, key, padding, value,
// padding, children. wLength covers the node up to the end of its last child
// without that child's trailing padding, as resource compilers write it.
class Writer {
 public:
  std::vector<uint8_t> bytes;

  // Writes the header with a length of 0 and returns the node's offset, which end needs once value
  // and children are written. The caller counts valueLength: bytes for binary values (type 0),
  // UTF-16 units for text (type 1).
  size_t begin(const std::u16string &key, uint16_t valueLength, uint16_t type) {
    size_t at = bytes.size();
    put16(0);
    put16(valueLength);
    put16(type);
    for (char16_t ch : key) put16(uint16_t(ch));
    put16(0);
    align();
    return at;
  }
  // Patches wLength, low byte first, with the distance from the node's start to the current end of
  // the buffer. Inner nodes must therefore be closed before outer ones, and padding for a sibling
  // added only afterwards. Name=Text takes 16 bytes of header and key and 10 of value: length 26,
  // next node at 28.
  void end(size_t at) {
    size_t len = bytes.size() - at;
    if (len > 0xFFFF) fail("version block above 64 KiB");
    bytes[at] = uint8_t(len);
    bytes[at + 1] = uint8_t(len >> 8);
  }
  void put16(uint16_t v) {
    bytes.push_back(uint8_t(v));
    bytes.push_back(uint8_t(v >> 8));
  }
  void put32(uint32_t v) {
    put16(uint16_t(v));
    put16(uint16_t(v >> 16));
  }
  void align() {
    while (bytes.size() % 4) bytes.push_back(0);
  }
};

// Nodes are written in their stored order. The 52 announced for the root is the size of the
// thirteen 32-bit words that follow, so adding or dropping one means changing that number.
std::vector<uint8_t> build(const Description &d) {
  Writer w;
  size_t root = w.begin(u"VS_VERSION_INFO", 52, 0);
  w.put32(0xFEEF04BD);
  w.put32(0x00010000);
  w.put32(uint32_t(d.fileVersion[0]) << 16 | d.fileVersion[1]);
  w.put32(uint32_t(d.fileVersion[2]) << 16 | d.fileVersion[3]);
  w.put32(uint32_t(d.productVersion[0]) << 16 | d.productVersion[1]);
  w.put32(uint32_t(d.productVersion[2]) << 16 | d.productVersion[3]);
  w.put32(d.flagsMask);
  w.put32(d.flags);
  w.put32(d.os);
  w.put32(d.type);
  w.put32(d.subtype);
  w.put32(0);  // file date, high and low: resource compilers leave it zero
  w.put32(0);

  char table[16];
  // 0x0419 and 1251 give 041904E3. A reader finds this table through the pair stored under
  // Translation below, so both must come from the same two fields.
  std::snprintf(table, sizeof table, "%04X%04X", d.language, d.codePage);
  w.align();
  size_t sfi = w.begin(u"StringFileInfo", 0, 1);
  size_t st = w.begin(utf16(table), 0, 1);
  for (size_t i = 0; i < d.values.size(); ++i) {
    // Padding goes in front of each string but the first and not behind the last, so the enclosing
    // lengths end with the last string's NUL.
    if (i) w.align();
    std::u16string text = utf16(d.values[i].second);
    // The length includes the NUL. A text too long for the 16-bit cast also takes more than 0xFFFF
    // bytes, so end stops the tool before a truncated count gets out.
    size_t s = w.begin(utf16(d.values[i].first), uint16_t(text.size() + 1), 1);
    for (char16_t ch : text) w.put16(uint16_t(ch));
    w.put16(0);
    w.end(s);
  }
  w.end(st);
  w.end(sfi);

  w.align();
  size_t vfi = w.begin(u"VarFileInfo", 0, 1);
  size_t var = w.begin(u"Translation", 4, 0);
  w.put16(d.language);
  w.put16(d.codePage);
  w.end(var);
  w.end(vfi);
  w.end(root);
  return w.bytes;
}

// Binary mode keeps the raw block's bytes as they are, and the string's own length counts, so NUL
// bytes are written too.
void writeFile(const std::string &path, const std::string &text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) fail("cannot write " + path);
}

// In the generated text, used keeps the compiler and retain the linker from dropping an array that
// nothing refers to; where retain is unknown its macro is empty. Targets other than ELF compile
// the text to nothing.
std::string cppSource(const std::vector<uint8_t> &block, const std::string &section,
                      const std::string &symbol) {
  std::ostringstream o;
  o << "// Generated by vergen from the version description; edit that instead.\n"
       "// The program's version resource, kept in an ELF section of its own so\n"
       "// that the about box reads it back from the executable file.\n"
       "#if defined(__ELF__)\n"
       "#if defined(__has_attribute)\n"
       "#if __has_attribute(retain)\n"
       "#define VERGEN_RETAIN __attribute__((retain))\n"
       "#endif\n"
       "#endif\n"
       "// A redzone after the array would be part of the section.\n"
       "#if defined(__clang__)\n"
       "#define VERGEN_NO_ASAN __attribute__((no_sanitize(\"address\")))\n"
       "#endif\n"
       "#ifndef VERGEN_RETAIN\n#define VERGEN_RETAIN\n#endif\n"
       "#ifndef VERGEN_NO_ASAN\n#define VERGEN_NO_ASAN\n#endif\n"
    << "extern \"C\" __attribute__((used, section(\"" << section << "\"), aligned(4))) VERGEN_RETAIN VERGEN_NO_ASAN\n"
    << "const unsigned char " << symbol << "[" << block.size() << "] = {";
  for (size_t i = 0; i < block.size(); ++i) {
    if (i % 16 == 0) o << "\n ";
    char hex[8];
    std::snprintf(hex, sizeof hex, " 0x%02X,", block[i]);
    o << hex;
  }
  o << "\n};\n#endif\n";
  return o.str();
}

// The input a"b\c comes out as "a""b\\c". Going byte by byte suits UTF-8, whose multi-byte
// sequences hold no byte below 0x80.
std::string rcQuote(const std::string &s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"') out += "\"\"";
    else if (c == '\\') out += "\\\\";
    else out += c;
  }
  return out + "\"";
}

std::string rcScript(const Description &d) {
  auto ver = [](const uint16_t v[4]) {
    return std::to_string(v[0]) + "," + std::to_string(v[1]) + "," + std::to_string(v[2]) + "," +
           std::to_string(v[3]);
  };
  char table[16], buf[64];
  std::snprintf(table, sizeof table, "%04X%04X", d.language, d.codePage);
  std::ostringstream o;
  o << "// Generated by vergen from the version description; edit that instead.\n"
       "#pragma code_page(65001)\n"
       "1 VERSIONINFO\n"
    << "FILEVERSION " << ver(d.fileVersion) << "\n"
    << "PRODUCTVERSION " << ver(d.productVersion) << "\n";
  std::snprintf(buf, sizeof buf, "FILEFLAGSMASK 0x%X\nFILEFLAGS 0x%X\n", d.flagsMask, d.flags);
  o << buf;
  // With all three fields at 0xFFFFFFFF this text has 61 characters, 62 with the NUL, so the 64 of
  // buf leave no room for another field.
  std::snprintf(buf, sizeof buf, "FILEOS 0x%X\nFILETYPE 0x%X\nFILESUBTYPE 0x%X\n", d.os, d.type, d.subtype);
  o << buf << "BEGIN\n  BLOCK \"StringFileInfo\"\n  BEGIN\n    BLOCK \"" << table << "\"\n    BEGIN\n";
  for (const auto &v : d.values) o << "      VALUE " << rcQuote(v.first) << ", " << rcQuote(v.second) << "\n";
  std::snprintf(buf, sizeof buf, "0x%X, %u", d.language, d.codePage);
  o << "    END\n  END\n  BLOCK \"VarFileInfo\"\n  BEGIN\n    VALUE \"Translation\", " << buf
    << "\n  END\nEND\n";
  return o.str();
}

}  // namespace

// parse and build run before the first output is opened, so a bad description leaves existing
// outputs untouched. Without an output option the tool just checks the description. next moves i
// past the value it takes; a second file name ends in the usage message.
int main(int argc, char **argv) {
  std::string input, cpp, bin, rc, section = ".immver", symbol = "imm_version_resource";
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) fail("missing value after " + a);
      return argv[++i];
    };
    if (a == "--cpp") cpp = next();
    else if (a == "--bin") bin = next();
    else if (a == "--rc") rc = next();
    else if (a == "--section") section = next();
    else if (a == "--symbol") symbol = next();
    else if (!a.empty() && a[0] != '-' && input.empty()) input = a;
    else fail("usage: vergen <description> [--cpp f] [--bin f] [--rc f] [--section name] [--symbol name]");
  }
  if (input.empty()) fail("no description file given");
  Description d = parse(input);
  std::vector<uint8_t> block = build(d);
  if (!cpp.empty()) writeFile(cpp, cppSource(block, section, symbol));
  if (!bin.empty()) writeFile(bin, std::string(block.begin(), block.end()));
  if (!rc.empty()) writeFile(rc, rcScript(d));
  return 0;
}
