// The embedded front end: every file unpacks to its recorded size; lookups and types;
// files served as stored to a client that takes Brotli, else unpacked once.
#include <gtest/gtest.h>

#include "shell/embedded_files.h"
#include "shell/transport.h"

namespace harvel {
namespace {

// Goes through the whole set rather than a sample, so a single entry whose recorded size disagrees
// with its stream fails, with its path in the message.
TEST(EmbeddedFiles, EveryFileUnpacksToItsSize) {
  EmbeddedFileSet files(embedded_files());
  // With an empty set the loop below would pass without having checked a single file.
  ASSERT_FALSE(files.all().empty());
  for (const auto& f : files.all()) {
    auto bytes = decompress(f);
    ASSERT_TRUE(bytes) << f.path;
    EXPECT_EQ(bytes->size(), f.size) << f.path;
  }
}

TEST(EmbeddedFiles, EntryDocumentIsTheRootAndIgnoresQueries) {
  EmbeddedFileSet files(embedded_files());
  // A query or fragment takes no part in the lookup: "/#top" ends at the same entry as "/", and so
  // does an empty path.
  for (const char* path : {"/", "", "/index.html", "/index.html?x=1", "/#top"}) {
    const EmbeddedFile* f = files.find(path);
    ASSERT_NE(f, nullptr) << path;
    EXPECT_EQ(f->path, "/index.html");
  }
  EXPECT_NE(files.find("/favicon.svg"), nullptr);
  // Apart from those forms the match is exact. "index.html" lacks its leading slash, and
  // "/assets/" is only the beginning of other paths, so neither finds a file.
  for (const char* path : {"/missing.js", "/index.htm", "index.html", "/assets/"}) EXPECT_EQ(files.find(path), nullptr) << path;
}

TEST(EmbeddedFiles, DamagedStreamIsRefused) {
  static const unsigned char junk[] = {1, 2, 3, 4};
  // The error carries the entry's path, and the transport test below expects that same text as the
  // body of its 500 reply.
  EmbeddedFile f{"/x.js", junk, 10};
  EXPECT_EQ(decompress(f).error(), "embedded file /x.js is damaged");
}

TEST(Transport, ServesFilesAsBothTransportsDo) {
  static const unsigned char junk[] = {1, 2, 3, 4};
  const EmbeddedFile damaged[] = {{"/x.js", junk, 10}};
  EmbeddedFileSet files(embedded_files());
  // The third argument is script text for the page, placed directly after the opening head tag so
  // that it runs before any script further down.
  HttpResponse entry = serve_embedded_file(files, "/", "var k=1;");
  EXPECT_EQ(entry.status, 200);
  EXPECT_EQ(entry.content_type, "text/html; charset=utf-8");
  EXPECT_NE(entry.body.find("<head><script>var k=1;</script>"), std::string::npos) << entry.body;
  EXPECT_EQ(serve_embedded_file(files, "/").body.find("<script>var"), std::string::npos);
  // Script text offered with a file other than the entry document is left out, so an image keeps
  // its own bytes.
  EXPECT_EQ(serve_embedded_file(files, "/favicon.svg", "var k=1;").body.find("var k"), std::string::npos);
  EXPECT_EQ(serve_embedded_file(files, "/missing.js").status, 404);
  // A file that is listed but cannot be unpacked is a 500 with the reason, while a path not in the
  // set is a 404.
  HttpResponse broken = serve_embedded_file(EmbeddedFileSet(damaged), "/x.js");
  EXPECT_EQ(std::pair(broken.status, broken.body), std::pair(500, std::string("embedded file /x.js is damaged")));

  HttpRequest r;
  // Header names are stored in lower case and a later value replaces an earlier one: "a" then "b"
  // under two spellings of the key header leave one entry holding "b".
  set_request_header(r, "X-Harvel-Key", "a");
  set_request_header(r, "Content-TYPE", "application/json");
  set_request_header(r, "x-harvel-key", "b");
  EXPECT_EQ(r.headers, (std::map<std::string, std::string, std::less<>>{{"content-type", "application/json"},
                                                                        {"x-harvel-key", "b"}}));
}

TEST(Transport, SendsFilesAsStoredToAClientThatTakesBrotli) {
  EmbeddedFileSet files(embedded_files());
  // The entry document is tried beside an ordinary file because it may also go out as stored, as
  // long as no script has to be put into it.
  for (const char* path : {"/favicon.svg", "/"}) {
    const EmbeddedFile* f = files.find(path);
    ASSERT_NE(f, nullptr) << path;
    HttpResponse stored = serve_embedded_file(files, path, {}, true);
    EXPECT_EQ(stored.status, 200) << path;
    EXPECT_EQ(stored.content_encoding, "br") << path;
    // The type is taken from the path of the file found, not the one asked for: "/" has no
    // extension, "/index.html" has.
    EXPECT_EQ(stored.content_type, content_type_for(f->path)) << path;
    // The length is passed explicitly because compressed data may contain zero bytes, which would
    // end a plain C string early.
    EXPECT_EQ(stored.body, std::string(reinterpret_cast<const char*>(f->compressed.data()), f->compressed.size()));
    HttpResponse plain = serve_embedded_file(files, path);
    EXPECT_EQ(plain.content_encoding, "") << path;
    EXPECT_EQ(plain.body, *decompress(*f)) << path;
  }
  // The entry document with the bridge settings in it cannot go out as stored.
  HttpResponse entry = serve_embedded_file(files, "/", "var k=1;", true);
  EXPECT_EQ(entry.content_encoding, "");
  EXPECT_NE(entry.body.find("<head><script>var k=1;</script>"), std::string::npos);
  EXPECT_EQ(serve_embedded_file(files, "/missing.js", {}, true).status, 404);
}

TEST(EmbeddedFiles, EachFileIsUnpackedOnceForAllCopiesOfTheSet) {
  EmbeddedFileSet files(embedded_files());
  // The copy is made before anything is unpacked. A shared result below therefore shows that
  // copies use one store, not that an already filled one was copied.
  const EmbeddedFileSet copy = files;
  const EmbeddedFile* f = files.find("/");
  ASSERT_NE(f, nullptr);
  auto first = files.unpacked(*f);
  auto again = copy.unpacked(*f);
  ASSERT_TRUE(first && again);
  // Compares addresses, not contents: two separate unpackings would give equal bytes at different
  // places.
  EXPECT_EQ(first->data(), again->data());
  EXPECT_EQ(*first, *decompress(*f));
}

TEST(Transport, AcceptsBrotliOnlyWhenListedWithAWeight) {
  // A missing weight counts as accepted and 0.001 is enough, while "q=0" and "q=0.000" both
  // refuse. The coding name is matched whole and without regard to case, so "BR" counts but "xbr"
  // and "brotli" do not; "*" alone is not taken as Brotli.
  const std::pair<const char*, bool> cases[] = {
      {"gzip, deflate, br", true},   {"br", true},          {"BR;q=0.5", true},      {"gzip, br;q=1.0", true},
      {" br ; q=0.001", true},       {"", false},           {"gzip, deflate", false}, {"br;q=0", false},
      {"br;q=0.000, gzip", false},   {"brotli", false},     {"xbr", false},           {"*", false},
  };
  for (const auto& [header, accepted] : cases) EXPECT_EQ(accepts_brotli(header), accepted) << header;
}

TEST(ContentType, ByExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/assets/index-abc.js", "text/javascript; charset=utf-8"},
      {"/assets/index-abc.css", "text/css; charset=utf-8"},
      {"/favicon.svg", "image/svg+xml"},
      {"/assets/sql-wasm-browser-abc.wasm", "application/wasm"},
      {"/unknown.bin", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(content_type_for(path), type) << path;
}

}  // namespace
}  // namespace harvel
