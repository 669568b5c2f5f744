/*
 * Turns HTML text into Node trees with the gumbo parser, for whole pages and for fragments, and
 * searches and extends those trees. A GumboParse owns the parser's result just long enough for
 * ConvertChildren to build nodes from it, and the nodes outlive it. Document::Parse converts from
 * the document node, the fragment functions from the parser's root element, and InsertHtml places
 * what ParseFragment returns. The pointers that searches and InsertHtml hand out belong to the
 * tree and are not to be deleted.
 */
#include "page/DomDocument.h"

#include "base/AsciiCase.h"

#include <functional>
#include <atomic>

#include <gumbo.h>

#include <utility>

namespace brimfold::page {

namespace {

// Gumbo has no name for a tag it does not know, so the name is cut from the source: "<My-Tag x=1>"
// gives "my-tag". The piece points into the parsed text, which therefore has to be alive during
// conversion.
std::string TagNameOf(const GumboElement& element) {
  if (element.tag != GUMBO_TAG_UNKNOWN) return gumbo_normalized_tagname(element.tag);
  GumboStringPiece piece = element.original_tag;
  gumbo_tag_from_original_text(&piece);
  return ToLowerAscii(std::string_view(piece.data, piece.length));
}

std::unique_ptr<Node> ConvertElement(const GumboElement& element) {
  auto node = std::make_unique<Node>(NodeKind::Element, TagNameOf(element));
  for (unsigned i = 0; i < element.attributes.length; ++i) {
    const auto* attr = static_cast<const GumboAttribute*>(element.attributes.data[i]);
    // The page format's own attributes keep the spelling of the source ("BFID",
    // not "bfid"): they are written in upper case and read back that way. Every
    // other name is lower case, as the engine gives it back, so a page reads the
    // same before and after it was shown.
    std::string name(attr->name);
    const std::string_view original(attr->original_name.data, attr->original_name.length);
    if (StartsWithIgnoringCase(original, "bf"))
      name = original;
    node->SetAttribute(name, attr->value);
  }
  return node;
}

// Documents and elements keep their children in different members of a union, so the type has to
// be asked first. Null means a kind without children, such as text.
const GumboVector* ChildrenOf(const GumboNode& node) {
  switch (node.type) {
  case GUMBO_NODE_DOCUMENT: return &node.v.document.children;
  case GUMBO_NODE_ELEMENT:
  case GUMBO_NODE_TEMPLATE: return &node.v.element.children;
  default: return nullptr;
  }
}

// Copies the children of `source` under `target`, depth first, with an explicit
// stack so that nesting depth costs heap, not call stack.
void ConvertChildren(const GumboNode& source, Node& target) {
  // Siblings keep their order although the stack is last in, first out: a node's children are
  // appended in one go, and the stack only decides whose children come next.
  std::vector<std::pair<const GumboNode*, Node*>> stack{{&source, &target}};
  while (!stack.empty()) {
    auto [from, to] = stack.back();
    stack.pop_back();
    const GumboVector* children = ChildrenOf(*from);
    if (!children) continue;
    to->ReserveChildren(children->length);
    for (unsigned i = 0; i < children->length; ++i) {
      const auto* child = static_cast<const GumboNode*>(children->data[i]);
      switch (child->type) {
      case GUMBO_NODE_ELEMENT:
      case GUMBO_NODE_TEMPLATE: {
        Node* made = to->AppendChild(ConvertElement(child->v.element));
        stack.emplace_back(child, made);
        break;
      }
      case GUMBO_NODE_TEXT:
      case GUMBO_NODE_WHITESPACE:
      case GUMBO_NODE_CDATA: to->AppendChild(Node::MakeText(child->v.text.text)); break;
      case GUMBO_NODE_COMMENT: to->AppendChild(Node::MakeComment(child->v.text.text)); break;
      case GUMBO_NODE_DOCUMENT: break;
      }
    }
  }
}

// Gives for example html PUBLIC "p" "s", or html SYSTEM "s" when there is no public identifier.
// Null identifiers are read as empty, since a string_view may not be made from a null pointer.
std::string DoctypeText(const GumboDocument& doc) {
  std::string text = doc.name;
  std::string_view publicId = doc.public_identifier ? doc.public_identifier : "";
  std::string_view systemId = doc.system_identifier ? doc.system_identifier : "";
  if (!publicId.empty()) {
    text += " PUBLIC \"" + std::string(publicId) + "\"";
    if (!systemId.empty()) text += " \"" + std::string(systemId) + "\"";
  } else if (!systemId.empty()) {
    text += " SYSTEM \"" + std::string(systemId) + "\"";
  }
  return text;
}

// Owns one gumbo parse.
class GumboParse {
public:
  // With `noteErrors` the parse errors are kept, for Mended.
  GumboParse(std::string_view html, GumboTag context, bool noteErrors = false) {
    GumboOptions options = kGumboDefaultOptions;
    // -1 keeps errors without limit and 0 keeps none, so Mended can judge only a parse made with
    // `noteErrors`. A context of GUMBO_TAG_LAST makes gumbo read a whole document.
    options.max_errors = noteErrors ? -1 : 0;
    options.fragment_context = context;
    options.fragment_namespace = GUMBO_NAMESPACE_HTML;
    m_output = gumbo_parse_with_options(&options, html.data(), html.size());
  }
  // The options used for parsing differ from the defaults in no allocator, so the defaults free
  // the output correctly. Copying is deleted because two owners would free it twice.
  ~GumboParse() { gumbo_destroy_output(&kGumboDefaultOptions, m_output); }
  GumboParse(const GumboParse&) = delete;
  GumboParse& operator=(const GumboParse&) = delete;
  const GumboOutput& Output() const { return *m_output; }
  // Whether the parser mended the text in a way that depends on where it stands: an
  // error, a node moved, copied or made from another tag anywhere, a top-level node
  // it made itself, or (unless `closedAfter`) one left open at the end. Tags the
  // text implies inside its own elements (a table's tbody) are its own.
  bool Mended(bool closedAfter) const {
    if (m_output->errors.length > 0) return true;
    // A node counts as mended when it has a flag outside the permitted set. An implied tbody
    // inside the text's own table passes, while the same tbody at the top level does not, because
    // there it depends on the surroundings.
    constexpr unsigned local = GUMBO_INSERTION_BY_PARSER | GUMBO_INSERTION_IMPLIED | GUMBO_INSERTION_IMPLICIT_END_TAG;
    const unsigned topLevel = closedAfter ? static_cast<unsigned>(GUMBO_INSERTION_IMPLICIT_END_TAG) : 0u;
    bool mended = false;
    const std::function<void(const GumboNode&, bool)> visit = [&](const GumboNode& node, bool top) {
      for (unsigned i = 0; !mended && i < node.v.element.children.length; ++i) {
        const auto& child = *static_cast<const GumboNode*>(node.v.element.children.data[i]);
        mended = (static_cast<unsigned>(child.parse_flags) & ~(top ? topLevel : local)) != 0;
        if (!mended && (child.type == GUMBO_NODE_ELEMENT || child.type == GUMBO_NODE_TEMPLATE)) visit(child, false);
      }
    };
    visit(*m_output->root, true);
    return mended;
  }

private:
  GumboOutput* m_output;
};

void CollectElements(Node& root, std::vector<Node*>& out, bool withComments) {
  WalkTree(root, [&](Node& n) {
    if (n.IsElement() || (withComments && n.IsComment())) out.push_back(&n);
    return true;
  });
  if (!out.empty() && out.front() == &root && !root.IsElement()) out.erase(out.begin());
}

// Accepts a null parent and passes it on, so Body and Head give null when there is no html
// element. Only direct children are looked at.
Node* FirstChildTag(const Node* parent, std::string_view tag) {
  if (!parent) return nullptr;
  for (std::size_t i = 0; i < parent->ChildCount(); ++i)
    if (parent->Child(i)->IsTag(tag)) return parent->Child(i);
  return nullptr;
}

} // namespace

// The counter is atomic, so documents made on different threads get different ids. The first is 1,
// which leaves 0 unused.
Document::Document() : m_root(std::make_unique<Node>(NodeKind::Document, std::string())) {
  static std::atomic<std::uint64_t> made{0};
  m_id = ++made;
}

Document Document::Parse(std::string_view html) {
  Document doc;
  GumboParse parse(html, GUMBO_TAG_LAST);
  const GumboOutput& out = parse.Output();
  // Gumbo keeps the doctype in fields of the document and not among its children, so it is added
  // by hand, ahead of the html element.
  if (out.document->v.document.has_doctype)
    doc.m_root->AppendChild(std::make_unique<Node>(NodeKind::Doctype, DoctypeText(out.document->v.document)));
  ConvertChildren(*out.document, *doc.m_root);
  return doc;
}

namespace {

// The copy supplies the terminating zero gumbo needs. A name it does not know is read as body, and
// GUMBO_TAG_LAST must not get through, as it would turn the fragment into a whole document.
GumboTag ContextTag(std::string_view contextTag) {
  std::string tag(contextTag);
  GumboTag context = gumbo_tag_enum(tag.c_str());
  return context == GUMBO_TAG_UNKNOWN || context == GUMBO_TAG_LAST ? GUMBO_TAG_BODY : context;
}

std::vector<std::unique_ptr<Node>> FragmentNodes(const GumboParse& parse) {
  // A fragment parse leaves its nodes under a synthetic html element.
  Node holder(NodeKind::Element, "html");
  ConvertChildren(*parse.Output().root, holder);
  std::vector<std::unique_ptr<Node>> nodes;
  while (holder.ChildCount() > 0) nodes.push_back(holder.FirstChild()->Detach());
  return nodes;
}

} // namespace

std::vector<std::unique_ptr<Node>> ParseFragment(std::string_view html, std::string_view contextTag) {
  return FragmentNodes(GumboParse(html, ContextTag(contextTag)));
}

std::optional<std::vector<std::unique_ptr<Node>>> ParseStandingFragment(std::string_view html,
                                                                       std::string_view contextTag, bool closedAfter) {
  const GumboParse parse(html, ContextTag(contextTag), true);
  if (parse.Mended(closedAfter)) return std::nullopt;
  return FragmentNodes(parse);
}

Node* Document::DocumentElement() const { return FirstChildTag(m_root.get(), "html"); }
Node* Document::Body() const { return FirstChildTag(DocumentElement(), "body"); }
Node* Document::Head() const { return FirstChildTag(DocumentElement(), "head"); }

std::vector<Node*> Document::AllNodes() const {
  std::vector<Node*> out;
  CollectElements(*m_root, out, true);
  return out;
}

std::vector<Node*> Document::AllElements() const {
  std::vector<Node*> out;
  CollectElements(*m_root, out, false);
  return out;
}

std::vector<Node*> Document::ElementsByTag(std::string_view tag) const {
  std::string lower = ToLowerAscii(tag);
  std::vector<Node*> out;
  WalkTree(*m_root, [&](Node& n) {
    if (n.IsTag(lower)) out.push_back(&n);
    return true;
  });
  return out;
}

std::vector<Node*> Document::ElementsByName(std::string_view name) const {
  std::vector<Node*> out;
  WalkTree(*m_root, [&](Node& n) {
    if (n.IsElement()) {
      auto value = n.GetAttribute("name");
      if (value && *value == name) out.push_back(&n);
    }
    return true;
  });
  return out;
}

std::string Document::Title() const {
  auto titles = ElementsByTag("title");
  if (titles.empty()) return {};
  std::string text;
  WalkTree(*titles.front(), [&](Node& n) {
    if (n.IsText()) text += n.Data();
    return true;
  });
  return text;
}

std::unique_ptr<Node> Document::CreateComment(std::string data) { return Node::MakeComment(std::move(data)); }

// Outside positions need a parent and inside ones an element; otherwise the result is nullopt and
// nothing changes. An empty list is a success that placed no nodes.
std::optional<std::vector<Node*>> Document::InsertHtml(Node& element, InsertPosition where, std::string_view html) {
  bool outside = where == InsertPosition::BeforeBegin || where == InsertPosition::AfterEnd;
  Node* context = outside ? element.Parent() : &element;
  if (!context) return std::nullopt;
  if (!element.IsElement() && !outside) return std::nullopt;
  // The parser keeps or drops tags by their surroundings: "<td>" survives under a tr but is
  // dropped in a body. Directly under the document node, body is assumed.
  std::string contextTag = context->IsElement() ? context->TagName() : "body";
  std::vector<std::unique_ptr<Node>> nodes = ParseFragment(html, contextTag);
  std::vector<Node*> placed;
  Node* parent = outside ? element.Parent() : &element;
  std::size_t index = 0;
  switch (where) {
  case InsertPosition::BeforeBegin: index = element.IndexInParent(); break;
  case InsertPosition::AfterEnd: index = element.IndexInParent() + 1; break;
  case InsertPosition::AfterBegin: index = 0; break;
  case InsertPosition::BeforeEnd: index = element.ChildCount(); break;
  }
  // With the element at 2 and two new nodes, BeforeBegin fills 2 and 3 and moves the element to 4,
  // while AfterEnd fills 3 and 4.
  for (auto& node : nodes) placed.push_back(parent->InsertChild(index++, std::move(node)));
  return placed;
}

} // namespace brimfold::page
