#include "jobs/CodexConfig.h"

// The one place that includes the parser (see the header). Nothing here writes TOML.
#define TOML_ENABLE_FORMATTERS 0
#include <toml++/toml.h>

#include <cmath>
#include <string_view>

struct CodexConfig::Tree {
    toml::table root;
};

namespace {

const std::string_view notifyKey = "notify";

bool same(const toml::node& a, const toml::node& b);

// `skip` names a key left out on both sides (the top level's notify).
bool sameTable(const toml::table& a, const toml::table& b,
               std::optional<std::string_view> skip = std::nullopt) {
    if (a.is_inline() != b.is_inline()) return false;
    const auto kept = [&](const toml::key& k) { return !skip || k.str() != *skip; };
    size_t countA = 0, countB = 0;
    for (auto&& [k, v] : a)
        if (kept(k)) {
            ++countA;
            const toml::node* other = b.get(k.str());
            if (!other || !same(v, *other)) return false;
        }
    for (auto&& [k, v] : b)
        if (kept(k)) ++countB;
    return countA == countB;
}

bool same(const toml::node& a, const toml::node& b) {
    if (a.type() != b.type()) return false;
    switch (a.type()) {
    case toml::node_type::table:
        return sameTable(*a.as_table(), *b.as_table());
    case toml::node_type::array: {
        const toml::array& x = *a.as_array();
        const toml::array& y = *b.as_array();
        if (x.size() != y.size()) return false;
        for (size_t i = 0; i < x.size(); ++i)
            if (!same(x[i], y[i])) return false;
        return true;
    }
    case toml::node_type::string:
        return a.as_string()->get() == b.as_string()->get();
    case toml::node_type::integer:
        return a.as_integer()->get() == b.as_integer()->get();
    case toml::node_type::floating_point: {
        // `nan = nan` is the same setting, though NaN never equals itself.
        const double x = a.as_floating_point()->get(), y = b.as_floating_point()->get();
        return x == y || (std::isnan(x) && std::isnan(y));
    }
    case toml::node_type::boolean:
        return a.as_boolean()->get() == b.as_boolean()->get();
    case toml::node_type::date:
        return a.as_date()->get() == b.as_date()->get();
    case toml::node_type::time:
        return a.as_time()->get() == b.as_time()->get();
    case toml::node_type::date_time:
        return a.as_date_time()->get() == b.as_date_time()->get();
    case toml::node_type::none:
        return false;
    }
    return false;
}

// The smallest line on which a table that is not inline begins. Such tables sit only in other
// tables that are not inline and in arrays of tables ([[x]]); an inline table's own keys may
// make tables too, but those lie inside a value, where nothing may be inserted.
void firstTableLine(const toml::table& table, toml::source_index& best) {
    const auto consider = [&](const toml::table& t) {
        if (t.is_inline()) return;
        const toml::source_index line = t.source().begin.line;
        if (line > 0 && (best == 0 || line < best)) best = line;
        firstTableLine(t, best);
    };
    for (auto&& [k, v] : table) {
        if (const toml::table* sub = v.as_table())
            consider(*sub);
        else if (const toml::array* array = v.as_array())
            for (const toml::node& element : *array)
                if (const toml::table* t = element.as_table()) consider(*t);
    }
}

QString textOf(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

} // namespace

CodexConfig::CodexConfig(QByteArray text) : text_(std::move(text)) {
    // The parser counts columns after a byte-order mark, so the first line starts behind it.
    lineStarts_.push_back(text_.startsWith("\xEF\xBB\xBF") ? 3 : 0);
    for (qsizetype i = 0; i < text_.size(); ++i)
        if (text_[i] == '\n') lineStarts_.push_back(i + 1);
    try {
        tree_ = std::make_unique<Tree>(
            Tree{toml::parse(std::string_view(text_.constData(), size_t(text_.size())))});
    } catch (const toml::parse_error& e) {
        errorLine_ = int(e.source().begin.line);
        // The parser quotes the file; keep its words short.
        error_ = textOf(e.description()).left(200);
    }
}

CodexConfig::~CodexConfig() = default;

bool CodexConfig::parsed() const {
    return tree_ != nullptr;
}

qsizetype CodexConfig::offsetOf(unsigned line, unsigned column) const {
    if (line == 0 || line > lineStarts_.size()) return text_.size();
    qsizetype at = lineStarts_[line - 1];
    // Columns count characters: step over whole UTF-8 sequences.
    for (unsigned c = 1; c < column && at < text_.size(); ++c) {
        ++at;
        while (at < text_.size() && (uchar(text_[at]) & 0xC0) == 0x80)
            ++at;
    }
    return at;
}

std::optional<CodexConfig::Notify> CodexConfig::notify() const {
    if (!tree_) return std::nullopt;
    const auto it = tree_->root.find(notifyKey);
    if (it == tree_->root.end()) return std::nullopt;
    Notify notify;
    const toml::source_position key = it->first.source().begin;
    const toml::source_position end = it->second.source().end;
    notify.keyStart = offsetOf(key.line, key.column);
    notify.valueEnd = offsetOf(end.line, end.column);
    if (const toml::array* array = it->second.as_array()) {
        QStringList strings;
        for (const toml::node& element : *array) {
            const auto* s = element.as_string();
            if (!s) return notify;
            strings << textOf(s->get());
        }
        notify.strings = strings;
    }
    return notify;
}

std::optional<qsizetype> CodexConfig::firstTableLine() const {
    if (!tree_) return std::nullopt;
    toml::source_index best = 0;
    ::firstTableLine(tree_->root, best);
    if (best == 0 || best > lineStarts_.size()) return std::nullopt;
    return lineStarts_[best - 1];
}

bool CodexConfig::sameApartFromNotify(const CodexConfig& other) const {
    return tree_ && other.tree_ && sameTable(tree_->root, other.tree_->root, notifyKey);
}
