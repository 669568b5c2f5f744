#include "page/PageFile.h"

#include "base/FileIo.h"
#include "page/DomWriter.h"
#include "page/TextEncoding.h"

namespace brimfold::page {

namespace {
constexpr const char* kUtf8ContentType = "text/html; charset=utf-8";
} // namespace

std::optional<Document> ReadPageFile(const std::filesystem::path& path, Prompter& prompter) {
  std::optional<std::string> bytes = ReadWholeFile(path);
  if (!bytes) {
    prompter.Message("Error: Unable to open : " + path.string(), MessageIcon::Error);
    return std::nullopt;
  }
  std::optional<std::string> text = DecodePageBytes(*bytes);
  // Text files never hold NUL characters; pictures, archives and the like do.
  if (!text || text->find('\0') != std::string::npos) {
    prompter.Message("Error: The file is not an HTML page : " + path.string(), MessageIcon::Error);
    return std::nullopt;
  }
  return Document::Parse(*text);
}

void DeclareUtf8(Document& doc) {
  bool declared = false;
  for (Node* meta : doc.ElementsByTag("meta")) {
    if (meta->HasAttribute("charset")) {
      meta->SetAttribute("charset", "utf-8");
      declared = true;
    }
    auto equiv = meta->GetAttribute("http-equiv");
    if (equiv && EqualsIgnoringCase(*equiv, "content-type")) {
      meta->SetAttribute("content", kUtf8ContentType);
      declared = true;
    }
  }
  if (declared) return;
  Node* head = doc.Head();
  if (!head) return;
  auto meta = Node::MakeElement("meta");
  meta->SetAttribute("http-equiv", "Content-Type");
  meta->SetAttribute("content", kUtf8ContentType);
  head->InsertChild(0, std::move(meta));
}

bool WritePageFile(Document& doc, const std::filesystem::path& path, Prompter& prompter) {
  DeclareUtf8(doc);
  if (!WriteFileAtomically(path, Serialize(doc))) {
    prompter.Message("Error: Unable to save file to " + path.string(), MessageIcon::Error);
    return false;
  }
  return true;
}

} // namespace brimfold::page
