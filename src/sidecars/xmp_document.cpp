#include "sidecars/xmp_document.h"

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <unordered_map>

#include "util/plain_text.h"

namespace vt {

namespace {

constexpr std::string_view kRdfUri = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
constexpr std::string_view kMetaUri = "adobe:ns:meta/";

// The namespaces of this program's properties, and the prefix each usually has.
struct KnownNs {
  std::string_view prefix, uri;
};
constexpr KnownNs kKnownNs[] = {
    {"rdf", kRdfUri},
    {"x", kMetaUri},
    {"xmp", "http://ns.adobe.com/xap/1.0/"},
    {"dc", "http://purl.org/dc/elements/1.1/"},
    {"crs", "http://ns.adobe.com/camera-raw-settings/1.0/"},
    {"photoshop", "http://ns.adobe.com/photoshop/1.0/"},
    {"photomechanic", "http://ns.camerabits.com/photomechanic/1.0/"},
    {"tiff", "http://ns.adobe.com/tiff/1.0/"},
};

constexpr size_t kOwnCount = std::size(kOwnXmpProperties);

// Parse modes: reading needs no layout; a rewrite keeps the text between
// elements, comments and processing instructions (the packet wrapper).
constexpr unsigned kReadParse = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_eol;
constexpr unsigned kKeepParse = kReadParse | pugi::parse_declaration | pugi::parse_pi | pugi::parse_comments |
                                pugi::parse_doctype | pugi::parse_ws_pcdata;

std::pair<std::string_view, std::string_view> split_name(std::string_view qname) {
  const size_t colon = qname.find(':');
  if (colon == std::string_view::npos) return {{}, qname};
  return {qname.substr(0, colon), qname.substr(colon + 1)};
}

// The namespace declarations in scope while the document is walked.
class Scope {
 public:
  size_t mark() const { return decls_.size(); }
  void pop_to(size_t m) { decls_.resize(m); }
  void declare(pugi::xml_node e) {
    for (pugi::xml_attribute a = e.first_attribute(); a; a = a.next_attribute()) {
      const std::string_view n = a.name();
      if (n == "xmlns")
        decls_.emplace_back(std::string_view(), a.value());
      else if (n.starts_with("xmlns:"))
        decls_.emplace_back(n.substr(6), a.value());
    }
  }
  void declare_one(std::string_view prefix, std::string_view uri) { decls_.emplace_back(prefix, uri); }
  // Whether a declaration in scope binds `prefix`.
  bool declared(std::string_view prefix) const {
    for (const auto& d : decls_)
      if (d.first == prefix) return true;
    return false;
  }
  // The URI of a prefix; an undeclared prefix of one of the known namespaces
  // stands for it (loose writers leave them out), any other for nothing.
  std::string_view uri(std::string_view prefix) const {
    for (size_t i = decls_.size(); i-- > 0;)
      if (decls_[i].first == prefix) return decls_[i].second;
    for (const KnownNs& k : kKnownNs)
      if (k.prefix == prefix) return k.uri;
    return {};
  }
  // A prefix bound to `uri` here, if any is not hidden by a later declaration.
  std::optional<std::string_view> prefix_of(std::string_view uri) const {
    for (size_t i = decls_.size(); i-- > 0;)
      if (decls_[i].second == uri && this->uri(decls_[i].first) == uri) return decls_[i].first;
    return std::nullopt;
  }

 private:
  std::vector<std::pair<std::string_view, std::string_view>> decls_;
};

bool is_rdf(const Scope& s, std::string_view qname, std::string_view local) {
  const auto [prefix, name] = split_name(qname);
  return name == local && s.uri(prefix) == kRdfUri;
}

// What an attribute or child element of a description is.
constexpr int kNotProperty = -2;  // namespace declaration, rdf: or xml: attribute
constexpr int kForeign = -1;

// The table's names split once: the namespace (an index of kKnownNs) and the local name.
struct OwnName {
  size_t ns = 0;
  std::string_view local;
};
const std::array<OwnName, kOwnCount>& own_names() {
  static const std::array<OwnName, kOwnCount> names = [] {
    std::array<OwnName, kOwnCount> out{};
    for (size_t i = 0; i < kOwnCount; ++i) {
      const auto [p, l] = split_name(kOwnXmpProperties[i]);
      for (size_t n = 0; n < std::size(kKnownNs); ++n)
        if (kKnownNs[n].prefix == p) out[i] = {n, l};
    }
    return out;
  }();
  return names;
}

int own_index(std::string_view uri, std::string_view local) {
  for (size_t n = 0; n < std::size(kKnownNs); ++n) {
    if (kKnownNs[n].uri != uri) continue;
    const auto& names = own_names();
    for (size_t i = 0; i < kOwnCount; ++i)
      if (names[i].ns == n && names[i].local == local) return static_cast<int>(i);
    return kForeign;
  }
  return kForeign;
}

int attribute_kind(const Scope& s, std::string_view qname) {
  if (qname == "xmlns" || qname.starts_with("xmlns:")) return kNotProperty;
  const auto [prefix, local] = split_name(qname);
  if (prefix == "xml") return kNotProperty;
  const std::string_view uri = s.uri(prefix);
  if (uri == kRdfUri) return kNotProperty;
  return own_index(uri, local);
}

int element_kind(const Scope& s, std::string_view qname) {
  const auto [prefix, local] = split_name(qname);
  return own_index(s.uri(prefix), local);
}

// Packets put their descriptions two or three levels deep; deeper ones are
// not looked for (a hostile file could nest elements by the million).
constexpr int kMaxDepth = 16;

// Calls `visit(description, scope)` for each top-level rdf:Description (one
// inside no other) and `other(node)` for each element outside them that is not
// part of the packet's frame (x:xmpmeta, rdf:RDF).
template <class Visit, class Other>
void walk(pugi::xml_node node, Scope& scope, Visit& visit, Other& other, int depth = 0) {
  for (pugi::xml_node e = node.first_child(); e; e = e.next_sibling()) {
    if (e.type() != pugi::node_element) continue;
    const size_t m = scope.mark();
    scope.declare(e);
    const auto [prefix, local] = split_name(e.name());
    const std::string_view uri = scope.uri(prefix);
    if (uri == kRdfUri && local == "Description") {
      visit(e, scope);
    } else {
      if (!((uri == kMetaUri && local == "xmpmeta") || (uri == kRdfUri && local == "RDF"))) other(e);
      if (depth < kMaxDepth) walk(e, scope, visit, other, depth + 1);
    }
    scope.pop_to(m);
  }
}

std::string trimmed(std::string_view s) { return std::string(trim_white_space(s)); }

bool has_element_child(pugi::xml_node e) {
  for (pugi::xml_node c = e.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element) return true;
  return false;
}

std::string text_of(pugi::xml_node e) {
  std::string out;
  for (pugi::xml_node c = e.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) out += c.value();
  return out;
}

// An entity reference other than the five XML predefines: not well-formed
// XML (the parser would keep it as text, and a rewrite would escape it).
bool has_undeclared_entity(std::string_view text) {
  for (size_t at = text.find('&'); at != std::string_view::npos; at = text.find('&', at + 1)) {
    const size_t end = text.find(';', at);
    if (end == std::string_view::npos || end - at > 16 || text[at + 1] == '#') continue;
    const std::string_view name = text.substr(at + 1, end - at - 1);
    if (name.empty() || name.find_first_of(" \t\r\n<&\"'") != std::string_view::npos) continue;
    if (name != "amp" && name != "lt" && name != "gt" && name != "quot" && name != "apos") return true;
  }
  return false;
}

bool load(pugi::xml_document& doc, std::string_view text, unsigned mode) {
  if (has_undeclared_entity(text)) return false;
  const pugi::xml_parse_result r = doc.load_buffer(text.data(), text.size(), mode, pugi::encoding_utf8);
  return r && doc.document_element();
}

bool marked_own_toolkit(pugi::xml_node root, Scope& scope) {
  const size_t m = scope.mark();
  scope.declare(root);
  bool own = false;
  const auto [prefix, local] = split_name(root.name());
  if (local == "xmpmeta" && scope.uri(prefix) == kMetaUri) {
    for (pugi::xml_attribute a = root.first_attribute(); a; a = a.next_attribute()) {
      const auto [ap, al] = split_name(a.name());
      if (al == "xmptk" && scope.uri(ap) == kMetaUri) own = std::string_view(a.value()) == "vantelle";
    }
  }
  scope.pop_to(m);
  return own;
}

// The value of an rdf: attribute of `e` (`local` its name), empty when none.
std::string_view rdf_attribute(const Scope& s, pugi::xml_node e, std::string_view local) {
  for (pugi::xml_attribute a = e.first_attribute(); a; a = a.next_attribute()) {
    const auto [p, l] = split_name(a.name());
    if (l == local && !p.empty() && s.uri(p) == kRdfUri) return a.value();
  }
  return {};
}

// A description that is a node other properties refer to by rdf:nodeID, not
// one of the photo's.
bool is_referred_node(const Scope& s, pugi::xml_node d) {
  return !rdf_attribute(s, d, "nodeID").empty() && rdf_attribute(s, d, "about").empty();
}

// Nodes named by rdf:nodeID (elements with element children), with the
// declarations in scope at each; the first of a name counts.
struct Nodes {
  struct Node {
    pugi::xml_node element;
    Scope scope;
  };
  std::unordered_map<std::string, Node> named;
  const Node* find(std::string_view id) const {
    const auto it = named.find(std::string(id));
    return it == named.end() ? nullptr : &it->second;
  }
};

void collect_nodes(pugi::xml_node node, Scope& scope, Nodes& out, int depth = 0) {
  for (pugi::xml_node e = node.first_child(); e; e = e.next_sibling()) {
    if (e.type() != pugi::node_element) continue;
    const size_t m = scope.mark();
    scope.declare(e);
    if (const std::string_view id = rdf_attribute(scope, e, "nodeID"); !id.empty() && has_element_child(e))
      out.named.try_emplace(std::string(id), Nodes::Node{e, scope});
    if (depth < kMaxDepth) collect_nodes(e, scope, out, depth + 1);
    scope.pop_to(m);
  }
}

bool is_inside(pugi::xml_node inner, pugi::xml_node outer) {
  for (pugi::xml_node p = inner.parent(); p; p = p.parent())
    if (p == outer) return true;
  return false;
}

bool is_frame_element(const Scope& s, pugi::xml_node e) {
  const auto [prefix, local] = split_name(e.name());
  const std::string_view uri = s.uri(prefix);
  return (uri == kRdfUri && local == "RDF") || (uri == kMetaUri && local == "xmpmeta");
}

// The node `property` refers to by rdf:nodeID, when it can be a value: not
// the description holding the property, nor an element around it, nor the
// packet's frame (reading or removing those would take the photo's own).
const Nodes::Node* value_node(const Nodes& nodes, const Scope& s, pugi::xml_node property) {
  if (has_element_child(property)) return nullptr;
  const Nodes::Node* n = nodes.find(rdf_attribute(s, property, "nodeID"));
  if (!n || is_inside(property, n->element) || is_frame_element(n->scope, n->element)) return nullptr;
  return n;
}

bool is_container(const Scope& s, pugi::xml_node e) {
  return is_rdf(s, e.name(), "Bag") || is_rdf(s, e.name(), "Seq") || is_rdf(s, e.name(), "Alt");
}

// The simple items of a list container (or of a node description holding
// rdf:li items), empty ones skipped.
template <class Items>
void read_items(pugi::xml_node list, Scope& s, Items& v) {
  for (pugi::xml_node li = list.first_child(); li; li = li.next_sibling()) {
    if (li.type() != pugi::node_element) continue;
    const size_t im = s.mark();
    s.declare(li);
    if (is_rdf(s, li.name(), "li") && !has_element_child(li)) {
      std::string item = trimmed(text_of(li));
      if (!item.empty()) {
        if (!v.default_index && std::string_view(li.attribute("xml:lang").value()) == "x-default")
          v.default_index = v.items.size();
        v.items.push_back(std::move(item));
      }
    }
    s.pop_to(im);
  }
}

}  // namespace

std::optional<size_t> own_xmp_index(std::string_view name) {
  for (size_t i = 0; i < kOwnCount; ++i)
    if (kOwnXmpProperties[i] == name) return i;
  return std::nullopt;
}

std::optional<XmpDocument> XmpDocument::parse(std::string_view text) {
  pugi::xml_document doc;
  if (!load(doc, text, kReadParse)) return std::nullopt;
  XmpDocument out;
  out.values_.resize(kOwnCount);
  Scope scope;
  out.marked_ = marked_own_toolkit(doc.document_element(), scope);
  Nodes nodes;
  collect_nodes(doc, scope, nodes);
  // Each node's items, read once for all the properties referring to it.
  std::unordered_map<pugi::xml_node_struct*, std::shared_ptr<const Items>> node_items;
  const auto items_of_node = [&](const Nodes::Node& node) {
    std::shared_ptr<const Items>& items = node_items[node.element.internal_object()];
    if (!items) {
      auto read = std::make_shared<Items>();
      Scope ns = node.scope;
      read_items(node.element, ns, *read);
      items = std::move(read);
    }
    return items;
  };
  const auto items_of_container = [](pugi::xml_node property, Scope& s) {
    auto read = std::make_shared<Items>();
    for (pugi::xml_node list = property.first_child(); list; list = list.next_sibling()) {
      if (list.type() != pugi::node_element) continue;
      const size_t lm = s.mark();
      s.declare(list);
      if (is_container(s, list)) read_items(list, s, *read);
      s.pop_to(lm);
      break;  // a property holds one container
    }
    return std::shared_ptr<const Items>(std::move(read));
  };
  const auto visit = [&](pugi::xml_node d, Scope& s) {
    if (is_referred_node(s, d)) {
      out.foreign_ = true;  // read through the property that refers to it
      return;
    }
    for (pugi::xml_attribute a = d.first_attribute(); a; a = a.next_attribute()) {
      const int k = attribute_kind(s, a.name());
      if (k == kForeign) out.foreign_ = true;
      if (k < 0 || out.values_[k].present) continue;
      Value& v = out.values_[k];
      v.present = v.simple = true;
      v.text = trimmed(a.value());
    }
    for (pugi::xml_node e = d.first_child(); e; e = e.next_sibling()) {
      if (e.type() != pugi::node_element) continue;
      const size_t m = s.mark();
      s.declare(e);
      const int k = element_kind(s, e.name());
      if (k == kForeign) out.foreign_ = true;
      if (k >= 0 && !out.values_[k].present) {
        Value& v = out.values_[k];
        v.present = true;
        if (const Nodes::Node* node = value_node(nodes, s, e)) {
          v.list = items_of_node(*node);
        } else if (!has_element_child(e)) {
          v.simple = true;
          v.text = trimmed(text_of(e));
        } else {
          v.list = items_of_container(e, s);
        }
      }
      s.pop_to(m);
    }
  };
  const auto other = [&](pugi::xml_node) { out.foreign_ = true; };
  walk(doc, scope, visit, other);
  return out;
}

const XmpDocument::Value* XmpDocument::find(std::string_view name) const {
  const std::optional<size_t> i = own_xmp_index(name);
  return i && values_[*i].present ? &values_[*i] : nullptr;
}

std::optional<std::string> XmpDocument::text(std::string_view name) const {
  const Value* v = find(name);
  if (!v || !v->simple || v->text.empty()) return std::nullopt;
  return v->text;
}

std::vector<std::string> XmpDocument::items(std::string_view name) const {
  const Value* v = find(name);
  if (!v) return {};
  if (v->simple) return v->text.empty() ? std::vector<std::string>{} : std::vector<std::string>{v->text};
  return v->list ? v->list->items : std::vector<std::string>{};
}

std::optional<std::string> XmpDocument::default_item(std::string_view name) const {
  const Value* v = find(name);
  if (!v) return std::nullopt;
  if (v->simple) return v->text.empty() ? std::nullopt : std::optional<std::string>(v->text);
  if (!v->list || v->list->items.empty()) return std::nullopt;
  return v->list->items[v->list->default_index.value_or(0)];
}

std::optional<std::vector<std::string>> XmpDocument::read_value(std::string_view name) const {
  const Value* v = find(name);
  if (!v) return std::nullopt;
  if (name == "dc:subject") return items(name);
  if (name == "dc:creator") {  // the first item alone, not a copy of them all
    if (v->simple || !v->list || v->list->items.empty()) return items(name);
    return std::vector<std::string>{v->list->items.front()};
  }
  if (name == "dc:rights" || name == "dc:description") {
    auto d = default_item(name);
    return d ? std::vector<std::string>{*d} : std::vector<std::string>{};
  }
  auto t = text(name);
  return t ? std::vector<std::string>{*t} : std::vector<std::string>{};
}

namespace {

// Properties a rewrite leaves as the other program wrote them when they are
// there: they describe the settings and the frame that program worked with.
bool kept_when_present(std::string_view name) {
  return name == "crs:ProcessVersion" || name == "tiff:ImageWidth" || name == "tiff:ImageLength" ||
         name == "tiff:Orientation";
}

bool is_blank_text(pugi::xml_node n) {
  return n && n.type() == pugi::node_pcdata && trim_white_space(n.value()).empty();
}

std::string qualified(std::string_view prefix, std::string_view local) {
  return prefix.empty() ? std::string(local) : std::string(prefix) + ":" + std::string(local);
}

// A copied list property's rdf: elements renamed to the target's rdf prefix.
void rename_rdf(pugi::xml_node e, std::string_view rdf_prefix) {
  for (pugi::xml_node c = e.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element) continue;
    c.set_name(qualified(rdf_prefix, split_name(c.name()).second).c_str());
    rename_rdf(c, rdf_prefix);
  }
}

struct Description {
  pugi::xml_node node;
  Scope scope;  // in scope at the element, its own declarations included
};

struct Frame {
  pugi::xml_node rdf;
  Scope rdf_scope;
  std::vector<Description> descriptions;
};

void find_frame(pugi::xml_node node, Scope& scope, Frame& f, int depth = 0) {
  for (pugi::xml_node e = node.first_child(); e; e = e.next_sibling()) {
    if (e.type() != pugi::node_element) continue;
    const size_t m = scope.mark();
    scope.declare(e);
    const auto [prefix, local] = split_name(e.name());
    const bool rdf_ns = scope.uri(prefix) == kRdfUri;
    if (rdf_ns && local == "Description") {
      if (!is_referred_node(scope, e)) f.descriptions.push_back({e, scope});
    } else {
      if (rdf_ns && local == "RDF" && !f.rdf) {
        f.rdf = e;
        f.rdf_scope = scope;
      }
      if (depth < kMaxDepth) find_frame(e, scope, f, depth + 1);
    }
    scope.pop_to(m);
  }
}

// A prefix for `uri` at `d`: the one bound there, else a new declaration on
// `d` under the usual prefix (or a variant of it no declaration in scope uses).
std::string prefix_for(Description& d, std::string_view uri, std::string_view usual) {
  if (auto p = d.scope.prefix_of(uri)) return std::string(*p);
  std::string p(usual);
  for (int n = 1; d.scope.declared(p); ++n) p = std::string(usual) + std::to_string(n);
  d.node.append_attribute(("xmlns:" + p).c_str()).set_value(std::string(uri).c_str());
  d.scope.declare_one(d.node.last_attribute().name() + 6, d.node.last_attribute().value());
  return p;
}

std::string_view usual_prefix(std::string_view uri) {
  for (const KnownNs& k : kKnownNs)
    if (k.uri == uri) return k.prefix;
  return "ns";
}

// Escapes every text and attribute value for printing, as the stricter readers
// want them: ">" too (some find the end of a tag by the first one), and the
// white space an attribute value would lose to normalisation as references.
std::string escaped(std::string_view v, bool attribute) {
  std::string out;
  out.reserve(v.size() + 8);
  for (const char c : v) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += attribute ? "&quot;" : "\""; break;
      case '\r': out += "&#xD;"; break;
      case '\n': out += attribute ? "&#xA;" : "\n"; break;
      case '\t': out += attribute ? "&#x9;" : "\t"; break;
      default: out += c;
    }
  }
  return out;
}

// Over the whole tree without recursion: pugixml's walker keeps no stack of ours.
struct Escaper : pugi::xml_tree_walker {
  bool for_each(pugi::xml_node& c) override {
    if (c.type() == pugi::node_pcdata) {
      c.set_value(escaped(c.value(), false).c_str());
    } else if (c.type() == pugi::node_element) {
      for (pugi::xml_attribute a = c.first_attribute(); a; a = a.next_attribute())
        a.set_value(escaped(a.value(), true).c_str());
    }
    return true;
  }
};

void escape_values(pugi::xml_document& doc) {
  Escaper e;
  doc.traverse(e);
}

// The copies of this program's properties that peers read before the
// property itself: a decision made here replaces them too, so that every
// peer falls back to it. Each namespace as its vocabulary publishes it.
struct PeerCopy {
  std::string_view own, uri, local;
};
constexpr std::string_view kDigikamUri = "http://www.digikam.org/ns/1.0/";
constexpr std::string_view kMicrosoftPhotoUri = "http://ns.microsoft.com/photo/1.0/";
constexpr PeerCopy kPeerCopies[] = {
    {"xmp:Label", kDigikamUri, "ColorLabel"},
    {"dc:subject", kDigikamUri, "TagsList"},
    {"dc:subject", "http://ns.adobe.com/lightroom/1.0/", "hierarchicalSubject"},
    {"dc:subject", "http://ns.iview-multimedia.com/mediapro/1.0/", "CatalogSets"},
    {"dc:subject", kMicrosoftPhotoUri, "LastKeywordXMP"},
    {"xmp:Rating", kMicrosoftPhotoUri, "Rating"},
};

// Whether a file's namespace `uri` is the published `spelled` one: peers
// also write it without its trailing slash (exiftool so declares Microsoft's),
// and read either spelling as the same namespace.
bool is_spelling_of(std::string_view uri, std::string_view spelled) {
  return uri == spelled || (spelled.ends_with('/') && uri == spelled.substr(0, spelled.size() - 1));
}

// The index of the property of this program a peer's property copies; absent for any other.
std::optional<size_t> copied_property(const Scope& s, std::string_view qname) {
  const auto [prefix, local] = split_name(qname);
  const std::string_view uri = s.uri(prefix);
  for (const PeerCopy& c : kPeerCopies)
    if (c.local == local && is_spelling_of(uri, c.uri)) return own_xmp_index(c.own);
  return std::nullopt;
}

// How many elements carry each node name, at any depth and under any
// prefix: counting too many only keeps a node.
std::unordered_map<std::string, int> node_name_uses(pugi::xml_document& doc) {
  struct Counter : pugi::xml_tree_walker {
    std::unordered_map<std::string, int> uses;
    bool for_each(pugi::xml_node& e) override {
      for (pugi::xml_attribute a = e.first_attribute(); a; a = a.next_attribute())
        if (split_name(a.name()).second == "nodeID") ++uses[a.value()];
      return true;
    }
  } counter;
  doc.traverse(counter);
  return std::move(counter.uses);
}

// What a rewrite removes from the file, and what of this program's it keeps.
class Removal {
 public:
  Removal(pugi::xml_document& doc, const Frame& frame, const OwnXmpSet& changes)
      : frame_(frame), changes_(changes), uses_(node_name_uses(doc)), kept_(kOwnCount, false) {
    Scope s;
    collect_nodes(doc, s, nodes_);
  }

  // Whether a property (`k` its kind) goes: one of this program's that
  // changes, but for what is kept when present, or a peer's copy of one.
  // Those of this program's that stay are kept.
  bool goes(int k, const Scope& s, std::string_view qname) {
    if (k >= 0) {
      if (changes_[k] && !kept_when_present(kOwnXmpProperties[k])) return true;
      kept_[k] = true;
      return false;
    }
    const std::optional<size_t> copied = k == kForeign ? copied_property(s, qname) : std::nullopt;
    return copied && changes_[*copied];
  }

  // A removed property's node goes with it once the descriptions are edited.
  void property_removed(const Scope& s, pugi::xml_node property) {
    const Nodes::Node* n = value_node(nodes_, s, property);
    if (!n || !only_named_by(*n, rdf_attribute(s, property, "nodeID"))) return;
    if (std::find(nodes_gone_.begin(), nodes_gone_.end(), n->element) == nodes_gone_.end())
      nodes_gone_.push_back(n->element);
  }

  const std::vector<pugi::xml_node>& nodes_gone() const { return nodes_gone_; }
  const std::vector<bool>& kept() const { return kept_; }

 private:
  // Whether a node is one of its own (a description without rdf:about or a
  // list, right under rdf:RDF, holding none of the photo's descriptions) that
  // no element but itself and the one property names.
  bool only_named_by(const Nodes::Node& n, std::string_view id) const {
    const pugi::xml_node e = n.element;
    const bool own_node = (is_rdf(n.scope, e.name(), "Description") && rdf_attribute(n.scope, e, "about").empty()) ||
                          is_container(n.scope, e);
    if (!own_node || e.parent() != frame_.rdf) return false;
    for (const Description& d : frame_.descriptions)
      if (is_inside(d.node, e)) return false;
    const auto it = uses_.find(std::string(id));
    return it != uses_.end() && it->second == 2;
  }

  const Frame& frame_;
  const OwnXmpSet& changes_;
  Nodes nodes_;
  std::unordered_map<std::string, int> uses_;
  std::vector<bool> kept_;
  std::vector<pugi::xml_node> nodes_gone_;
};

void remove_element(pugi::xml_node e) {
  pugi::xml_node parent = e.parent();
  if (is_blank_text(e.previous_sibling())) parent.remove_child(e.previous_sibling());
  parent.remove_child(e);
}

// Removes from the file's descriptions what `changes` replaces, with the
// peers' copies and the nodes only they referred to; the nodes go last, so
// that nothing the edit still walks is gone. Returns this program's
// properties the file keeps.
std::vector<bool> remove_changed(pugi::xml_document& doc, Frame& frame, const OwnXmpSet& changes) {
  Removal removal(doc, frame, changes);
  for (Description& d : frame.descriptions) {
    for (pugi::xml_attribute a = d.node.first_attribute(); a;) {
      const pugi::xml_attribute next = a.next_attribute();
      if (removal.goes(attribute_kind(d.scope, a.name()), d.scope, a.name())) d.node.remove_attribute(a);
      a = next;
    }
    for (pugi::xml_node e = d.node.first_child(); e;) {
      const pugi::xml_node next = e.next_sibling();
      if (e.type() == pugi::node_element) {
        Scope s = d.scope;
        s.declare(e);
        if (removal.goes(element_kind(s, e.name()), s, e.name())) {
          removal.property_removed(s, e);
          remove_element(e);
        }
      }
      e = next;
    }
  }
  for (const pugi::xml_node n : removal.nodes_gone()) remove_element(n);
  return removal.kept();
}

struct StringWriter : pugi::xml_writer {
  std::string out;
  void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
};

}  // namespace

std::optional<std::string> merge_xmp_packet(std::string_view existing, std::string_view packet,
                                            const OwnXmpSet& changes, bool into_existing) {
  pugi::xml_document doc, ours;
  if (!load(doc, existing, kKeepParse) || !load(ours, packet, kReadParse)) return std::nullopt;
  Frame frame;
  Scope scope;
  find_frame(doc, scope, frame);
  if (!frame.rdf || (into_existing && frame.descriptions.empty())) return std::nullopt;
  Frame own;
  Scope own_scope;
  find_frame(ours, own_scope, own);
  if (own.descriptions.empty()) return std::nullopt;
  const Description& mine = own.descriptions.front();

  // This program's properties, by their index in the table.
  std::vector<pugi::xml_attribute> simple;
  std::vector<std::pair<int, pugi::xml_node>> lists;
  for (pugi::xml_attribute a = mine.node.first_attribute(); a; a = a.next_attribute())
    if (attribute_kind(mine.scope, a.name()) >= 0) simple.push_back(a);
  for (pugi::xml_node e = mine.node.first_child(); e; e = e.next_sibling())
    if (e.type() == pugi::node_element)
      if (const int k = element_kind(mine.scope, e.name()); k >= 0) lists.emplace_back(k, e);

  const std::vector<bool> kept = remove_changed(doc, frame, changes);
  if (frame.descriptions.empty()) {
    const std::string rdf_prefix(split_name(frame.rdf.name()).first);
    pugi::xml_node d = frame.rdf.append_child(qualified(rdf_prefix, "Description").c_str());
    d.append_attribute(qualified(rdf_prefix, "about").c_str()).set_value("");
    frame.descriptions.push_back({d, frame.rdf_scope});
  }
  Description& target = frame.descriptions.front();
  const std::string rdf_prefix(split_name(target.node.name()).first);
  const auto target_name = [&](std::string_view qname, const Scope& from) {
    const auto [p, local] = split_name(qname);
    const std::string_view uri = from.uri(p);
    return qualified(prefix_for(target, uri, usual_prefix(uri)), local);
  };
  // Namespaces first, then the properties kept when present (so that a
  // rewrite of this rewrite leaves them where they are), then the others.
  for (const pugi::xml_attribute a : simple)
    if (changes[attribute_kind(mine.scope, a.name())]) target_name(a.name(), mine.scope);
  for (const auto& [k, e] : lists)
    if (changes[k]) target_name(e.name(), mine.scope);
  const auto added = [&](int k) { return changes[k] && !kept[k]; };
  for (const bool facts : {true, false})
    for (const pugi::xml_attribute a : simple) {
      const int k = attribute_kind(mine.scope, a.name());
      if (!added(k) || kept_when_present(kOwnXmpProperties[k]) != facts) continue;
      const std::string name = target_name(a.name(), mine.scope);
      target.node.append_attribute(name.c_str()).set_value(a.value());
    }
  // Lists go before the white space that closes the description, each on a
  // line of its own, indented like the description's first child.
  std::string indent = "\n   ";
  for (pugi::xml_node c = target.node.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element) {
      if (is_blank_text(c.previous_sibling())) indent = c.previous_sibling().value();
      break;
    }
  const pugi::xml_node anchor = is_blank_text(target.node.last_child()) ? target.node.last_child() : pugi::xml_node();
  for (const auto& [k, e] : lists) {
    if (!added(k)) continue;
    const std::string name = target_name(e.name(), mine.scope);
    pugi::xml_node space = anchor ? target.node.insert_child_before(pugi::node_pcdata, anchor)
                                  : target.node.append_child(pugi::node_pcdata);
    space.set_value(indent.c_str());
    pugi::xml_node copy = anchor ? target.node.insert_copy_before(e, anchor) : target.node.append_copy(e);
    copy.set_name(name.c_str());
    rename_rdf(copy, rdf_prefix);
  }

  escape_values(doc);
  StringWriter w;
  if (existing.starts_with("\xEF\xBB\xBF")) w.out = "\xEF\xBB\xBF";
  for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) {
    if (n.type() == pugi::node_pcdata) continue;
    n.print(w, "", pugi::format_raw | pugi::format_no_escapes, pugi::encoding_utf8);
    w.out += '\n';
  }
  return std::move(w.out);
}

}  // namespace vt
