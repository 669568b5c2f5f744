#pragma once

#include "page/DomNode.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brimfold::page {

// A page's document: the tree the page engine reads and edits between two
// loads of the page view. Parsing follows the HTML5 rules (gumbo), so the tree
// has the shape the browser engine builds from the same text.
class Document {
public:
  Document();
  // Parses a whole document (UTF-8 text).
  static Document Parse(std::string_view html);

  // Every document made (empty or parsed) has a number of its own, which moves with
  // it: a tree put in another's place is told from the one it replaced.
  std::uint64_t Id() const { return m_id; }

  Node& Root() { return *m_root; }
  const Node& Root() const { return *m_root; }
  // The html element, the body and the head; nothing when absent.
  Node* DocumentElement() const;
  Node* Body() const;
  Node* Head() const;

  // Every element and comment, in document order. The list is a snapshot:
  // edits made while going through it do not change it.
  std::vector<Node*> AllNodes() const;
  // Every element in document order.
  std::vector<Node*> AllElements() const;
  // Elements of a tag (compared ignoring case), in document order.
  std::vector<Node*> ElementsByTag(std::string_view tag) const;
  // Elements whose "name" attribute is exactly `name`, in document order.
  std::vector<Node*> ElementsByName(std::string_view name) const;

  // The text of the first title element; empty when there is none.
  std::string Title() const;

  // A new comment, not yet in the tree; `data` goes between "<!--" and "-->".
  static std::unique_ptr<Node> CreateComment(std::string data);

  // Parses `html` in the context of the element it is inserted into and places
  // the resulting nodes at `where` relative to `element`. Returns the nodes
  // placed (none for empty text), or nothing when the place is invalid.
  static std::optional<std::vector<Node*>> InsertHtml(Node& element, InsertPosition where, std::string_view html);

private:
  std::unique_ptr<Node> m_root;
  std::uint64_t m_id;
};

// Parses `html` as the content of an element with the tag `contextTag`
// (lower case; an unknown tag is taken as "body") and returns the top-level nodes.
std::vector<std::unique_ptr<Node>> ParseFragment(std::string_view html, std::string_view contextTag);
// The same for text that the parser takes as it stands there, as it would amid the
// element's other content: no parse error, no node moved or made from another tag,
// no top-level node the parser made itself and, unless the element ends right after
// the text (`closedAfter`), none left open at the end. Nothing for any other text.
std::optional<std::vector<std::unique_ptr<Node>>> ParseStandingFragment(std::string_view html,
                                                                       std::string_view contextTag, bool closedAfter);

// Calls `visit` for `top` and every node below it in document order, without
// recursion. Returning false from `visit` skips that node's children. A const
// node is walked as const.
template <typename NodeType, typename Visit> void WalkTree(NodeType& top, Visit&& visit) {
  std::vector<NodeType*> stack{&top};
  while (!stack.empty()) {
    NodeType* node = stack.back();
    stack.pop_back();
    if (!visit(*node)) continue;
    for (std::size_t i = node->ChildCount(); i > 0; --i) stack.push_back(node->Child(i - 1));
  }
}

} // namespace brimfold::page
