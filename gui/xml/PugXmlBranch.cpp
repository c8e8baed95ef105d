/*
 * Reads and edits a tree of parsed XML nodes through CPugXmlBranch handles, which wrap a node
 * pointer. They answer a missing node or index with an empty branch, an empty attribute, -1, 0 or
 * null. Name searches walk the subtree below a branch in pre-order with their own stack, adding
 * every child they step over to a per-thread counter. Attribute lookups return an existing
 * attribute, while Attribute(name) also adds a missing one with its own copies of the strings.
 * Pointer arrays collect the nodes that searches find.
 */
#include "gui/xml/PugXmlBranch.h"

#include "gui/xml/PugXmlArray.h"
#include "platform/base/WideChar.h"

#include <algorithm>
#include <utility>

namespace pug {
namespace {

// Returned for a missing name or value, so callers always get a non-null string.
const WCHAR kEmptyText[] = u"";

// The counter counts visited children of every kind across all searches on this thread; nothing
// here resets it.
thread_local std::uint64_t t_searchSteps = 0;

std::unique_ptr<WCHAR[]> CopyText(const WCHAR* text) {
    // A null text copies as an empty, terminated string.
    const size_t len = text == nullptr ? 0 : wcslen(text);
    auto copy = std::make_unique<WCHAR[]>(len + 1);
    std::copy_n(text == nullptr ? kEmptyText : text, len, copy.get());
    copy[len] = 0;
    return copy;
}

// Walks the elements below start in depth-first pre-order with an explicit stack, so that no
// nesting depth can exhaust the call stack. visit returns false to stop.
template <typename Visit> void WalkBelow(PugXmlNode* start, Visit visit) {
    if (start == nullptr) {
        return;
    }
    std::vector<std::pair<PugXmlNode*, size_t>> stack;
    stack.emplace_back(start, 0);
    while (!stack.empty()) {
        // The reference is taken anew on each pass, because emplace_back can move the stack's
        // entries.
        auto& [node, next] = stack.back();
        if (next >= node->children.size()) {
            stack.pop_back();
            continue;
        }
        PugXmlNode* child = node->children[next++];
        ++t_searchSteps;
        // Only elements reach visit, but non-elements with children are still descended. The start
        // node itself is never visited, and each child is visited before its own children.
        if (child->type == PUGXML_ELEMENT && !visit(child)) {
            return;
        }
        if (!child->children.empty()) {
            stack.emplace_back(child, 0);
        }
    }
}

} // namespace

std::uint64_t CPugXmlBranch::SearchSteps() {
    return t_searchSteps;
}

const WCHAR* XMLATTR::GetName() const {
    return m_attr == nullptr || m_attr->name == nullptr ? kEmptyText : m_attr->name;
}

const WCHAR* XMLATTR::GetValue() const {
    return m_attr == nullptr || m_attr->value == nullptr ? kEmptyText : m_attr->value;
}

CPugXmlBranch CPugXmlBranch::GetParent() const {
    return CPugXmlBranch(m_node == nullptr ? nullptr : m_node->parent);
}

int CPugXmlBranch::GetChildCount() const {
    return m_node == nullptr ? 0 : static_cast<int>(m_node->children.size());
}

CPugXmlBranch CPugXmlBranch::GetChild(int i) const {
    if (m_node == nullptr || i < 0 || static_cast<size_t>(i) >= m_node->children.size()) {
        return {};
    }
    return CPugXmlBranch(m_node->children[static_cast<size_t>(i)]);
}

CPugXmlBranch CPugXmlBranch::FindByName(const WCHAR* name) const {
    PugXmlNode* found = nullptr;
    if (name == nullptr) {
        return {};
    }
    // The first match in pre-order wins; with none, the branch is empty.
    WalkBelow(m_node, [&](PugXmlNode* node) {
        if (PugXmlMatchName(name, node->name)) {
            found = node;
            return false;
        }
        return true;
    });
    return CPugXmlBranch(found);
}

void CPugXmlBranch::FindAllByName(const WCHAR* name, CPugXmlBranchArray& found) const {
    if (name == nullptr) {
        return;
    }
    // Matches are appended to found; what it held before stays.
    WalkBelow(m_node, [&](PugXmlNode* node) {
        if (PugXmlMatchName(name, node->name)) {
            found.Add(node);
        }
        return true;
    });
}

int CPugXmlBranch::GetAttributeCount() const {
    return m_node == nullptr ? 0 : static_cast<int>(m_node->attributes.size());
}

XMLATTR CPugXmlBranch::GetAttribute(int i) const {
    if (m_node == nullptr || i < 0 || static_cast<size_t>(i) >= m_node->attributes.size()) {
        return {};
    }
    return XMLATTR(m_node->attributes[static_cast<size_t>(i)].get());
}

int CPugXmlBranch::AttributeIndex(const WCHAR* name) const {
    if (m_node == nullptr || name == nullptr) {
        return -1;
    }
    for (size_t i = 0; i < m_node->attributes.size(); ++i) {
        const WCHAR* attrName = m_node->attributes[i]->name;
        // Names are compared exactly with wcscmp, case included; the first match wins.
        if (attrName != nullptr && wcscmp(attrName, name) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

XMLATTR CPugXmlBranch::FindAttribute(const WCHAR* name) const {
    // A missing name gives -1, which GetAttribute answers with an empty attribute.
    return GetAttribute(AttributeIndex(name));
}

XMLATTR CPugXmlBranch::Attribute(const WCHAR* name) {
    if (IsEmpty() || name == nullptr) {
        return {};
    }
    const int index = AttributeIndex(name);
    if (index >= 0) {
        return GetAttribute(index);
    }
    // A missing attribute is added with an empty value and owned copies of both strings.
    // Attributes are held by unique_ptr, so the returned handle stays valid when the vector grows.
    auto attr = std::make_unique<PugXmlAttribute>();
    attr->ownedName = CopyText(name);
    attr->ownedValue = CopyText(kEmptyText);
    attr->name = attr->ownedName.get();
    attr->value = attr->ownedValue.get();
    m_node->attributes.push_back(std::move(attr));
    return XMLATTR(m_node->attributes.back().get());
}

WCHAR* CPugXmlBranch::GetText(WCHAR* buffer, size_t size) const {
    if (m_node == nullptr || m_node->children.empty()) {
        return nullptr;
    }
    // A null buffer or zero size is returned untouched. If no child has a value, the buffer is
    // returned as it was, without a terminator being written.
    if (buffer == nullptr || size == 0) {
        return buffer;
    }
    for (const PugXmlNode* child : m_node->children) {
        if (child->value != nullptr) {
            // The copy takes at most size - 1 characters and never more than kMaxText.
            wcsncpy_s(buffer, size, child->value, std::min(size - 1, kMaxText));
            break;
        }
    }
    return buffer;
}

void CPugXmlPtrArray::Add(void* item) {
    // Room for four entries at first; after that the block grows geometrically, so that long
    // lists are not copied over and over.
    if (m_items.capacity() == 0) {
        m_items.reserve(kInitialRoom);
    }
    m_items.push_back(item);
}

void** CPugXmlPtrArray::ElementAt(int i) {
    // An index outside the array gets the address of the spare slot, reset to null on each such
    // call. Writes through it never reach the array.
    if (i < 0 || static_cast<size_t>(i) >= m_items.size()) {
        m_spare = nullptr;
        return &m_spare;
    }
    return &m_items[static_cast<size_t>(i)];
}

void* CPugXmlPtrArray::GetAt(int i) const {
    if (i < 0 || static_cast<size_t>(i) >= m_items.size()) {
        return nullptr;
    }
    return m_items[static_cast<size_t>(i)];
}

CPugXmlBranch CPugXmlBranchArray::GetBranch(int i) const {
    // An index outside the array gives null from GetAt, and so an empty branch.
    return CPugXmlBranch(static_cast<PugXmlNode*>(GetAt(i)));
}

} // namespace pug
