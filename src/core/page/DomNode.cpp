/*
 * Builds, edits and takes apart a tree in which a parent owns its children and a child points back
 * without owning. Insertions end in InsertChild and removals in Detach, so the owning slot and the
 * back pointer change together; Swap is the one other edit that sets both. A node doesn't store
 * its place among its siblings: IndexInParent searches for it, and the sibling, insertion and
 * removal methods build on that search.
 */
#include "page/DomNode.h"

#include <algorithm>

namespace brimfold::page {

Node::Node(NodeKind kind, std::string nameOrData) : m_kind(kind) {
  if (kind == NodeKind::Element)
    m_name = std::move(nameOrData);
  else
    m_data = std::move(nameOrData);
}

// Children are torn down from an explicit list: a deeply nested tree would
// otherwise recurse once per level in the destructors.
Node::~Node() {
  std::vector<std::unique_ptr<Node>> pending = std::move(m_children);
  while (!pending.empty()) {
    std::unique_ptr<Node> node = std::move(pending.back());
    pending.pop_back();
    // The children leave before `node` goes out of scope, so its own destructor starts with an
    // empty list. A chain of 10,000 nested nodes thus keeps one entry pending at a time.
    for (auto& child : node->m_children) pending.push_back(std::move(child));
    node->m_children.clear();
  }
}

std::unique_ptr<Node> Node::MakeElement(std::string tagName) {
  return std::make_unique<Node>(NodeKind::Element, ToLowerAscii(tagName));
}
std::unique_ptr<Node> Node::MakeText(std::string text) {
  return std::make_unique<Node>(NodeKind::Text, std::move(text));
}
std::unique_ptr<Node> Node::MakeComment(std::string data) {
  return std::make_unique<Node>(NodeKind::Comment, std::move(data));
}

std::string Node::NodeName() const {
  switch (m_kind) {
  case NodeKind::Document: return "#document";
  // The name ends at the first space: "html PUBLIC ..." gives "html". Without a space, find
  // returns npos and substr keeps the whole text.
  case NodeKind::Doctype: return m_data.substr(0, m_data.find(' '));
  case NodeKind::Element: return m_name;
  case NodeKind::Text: return "#text";
  case NodeKind::Comment: return "#comment";
  }
  return {};
}

std::string Node::CommentText() const { return "<!--" + m_data + "-->"; }

std::optional<std::string> Node::GetAttribute(std::string_view name) const {
  for (const Attribute& a : m_attributes)
    if (EqualsIgnoringCase(a.name, name)) return a.value;
  return std::nullopt;
}

bool Node::HasAttribute(std::string_view name) const { return GetAttribute(name).has_value(); }

void Node::SetAttribute(std::string_view name, std::string value) {
  for (Attribute& a : m_attributes)
    if (EqualsIgnoringCase(a.name, name)) {
      a.value = std::move(value);
      return;
    }
  m_attributes.push_back(Attribute{std::string(name), std::move(value)});
}

bool Node::RemoveAttribute(std::string_view name) {
  auto it = std::find_if(m_attributes.begin(), m_attributes.end(),
                         [&](const Attribute& a) { return EqualsIgnoringCase(a.name, name); });
  if (it == m_attributes.end()) return false;
  m_attributes.erase(it);
  return true;
}

Node* Node::ParentElement() const {
  return (m_parent && m_parent->IsElement()) ? m_parent : nullptr;
}

// Searches the siblings one by one, so the cost grows with their number. 0 also stands for a node
// without a parent, which is why callers check m_parent first.
std::size_t Node::IndexInParent() const {
  if (!m_parent) return 0;
  const auto& siblings = m_parent->m_children;
  for (std::size_t i = 0; i < siblings.size(); ++i)
    if (siblings[i].get() == this) return i;
  return 0;
}

Node* Node::NextSibling() const {
  if (!m_parent) return nullptr;
  std::size_t i = IndexInParent() + 1;
  return i < m_parent->m_children.size() ? m_parent->m_children[i].get() : nullptr;
}

Node* Node::PreviousSibling() const {
  if (!m_parent) return nullptr;
  std::size_t i = IndexInParent();
  return i > 0 ? m_parent->m_children[i - 1].get() : nullptr;
}

bool Node::Contains(const Node& other) const {
  for (const Node* n = &other; n; n = n->m_parent)
    if (n == this) return true;
  return false;
}

Node* Node::InsertChild(std::size_t index, std::unique_ptr<Node> child) {
  index = std::min(index, m_children.size());
  child->m_parent = this;
  // Taken before the move below, which leaves `child` empty.
  Node* raw = child.get();
  m_children.insert(m_children.begin() + static_cast<std::ptrdiff_t>(index), std::move(child));
  return raw;
}

Node* Node::AppendChild(std::unique_ptr<Node> child) { return InsertChild(m_children.size(), std::move(child)); }

Node* Node::InsertAdjacent(InsertPosition where, std::unique_ptr<Node> node) {
  if (!node) return nullptr;
  bool container = m_kind == NodeKind::Element || m_kind == NodeKind::Document;
  switch (where) {
  case InsertPosition::BeforeBegin:
    return m_parent ? m_parent->InsertChild(IndexInParent(), std::move(node)) : nullptr;
  case InsertPosition::AfterEnd:
    return m_parent ? m_parent->InsertChild(IndexInParent() + 1, std::move(node)) : nullptr;
  case InsertPosition::AfterBegin:
    return container ? InsertChild(0, std::move(node)) : nullptr;
  case InsertPosition::BeforeEnd:
    return container ? AppendChild(std::move(node)) : nullptr;
  }
  return nullptr;
}

std::unique_ptr<Node> Node::Detach() {
  if (!m_parent) return nullptr;
  auto& siblings = m_parent->m_children;
  auto it = siblings.begin() + static_cast<std::ptrdiff_t>(IndexInParent());
  // Ownership leaves the slot before the erase, which would otherwise destroy this node while the
  // method still runs on it.
  std::unique_ptr<Node> self = std::move(*it);
  siblings.erase(it);
  m_parent = nullptr;
  return self;
}

// The owner that Detach returns is discarded at once, which destroys the node. A node without a
// parent stays as it is, since Detach returns nothing for it.
void Node::Remove() { Detach(); }

bool Node::Swap(Node& a, Node& b) {
  if (&a == &b) return true;
  // If one node held the other, the exchange would put a node inside its own subtree and cut both
  // off from the rest of the tree.
  if (!a.m_parent || !b.m_parent || a.Contains(b) || b.Contains(a)) return false;
  Node* parentA = a.m_parent;
  Node* parentB = b.m_parent;
  // Both references point into the parents' lists and stay valid because neither list changes
  // size. Under one shared parent the two slots trade places and each parent pointer gets the
  // value it had.
  std::unique_ptr<Node>& slotA = parentA->m_children[a.IndexInParent()];
  std::unique_ptr<Node>& slotB = parentB->m_children[b.IndexInParent()];
  std::swap(slotA, slotB);
  a.m_parent = parentB;
  b.m_parent = parentA;
  return true;
}

} // namespace brimfold::page
