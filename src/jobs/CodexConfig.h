#pragma once
// Codex's config.toml as a TOML parser reads it. Our edits of that file are placed by what the
// parse says (where its first table begins, where its notify setting is written) and kept only
// when the edited text parses to the same settings, so no edit can land inside a multi-line
// string or miss a key spelled another way ("notify", 'notify').
//
// The parser is heavy to compile, so it is included by CodexConfig.cpp alone: nothing of it
// shows here.

#include <memory>
#include <optional>
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

class CodexConfig {
public:
    // The top-level notify setting as written.
    struct Notify {
        qsizetype keyStart = 0; // byte offset of the key's first byte (its quote, if quoted)
        qsizetype valueEnd = 0; // byte offset one past the value's last byte
        // The value's strings when it is an array of strings only; absent for anything else.
        std::optional<QStringList> strings;
    };

    // Parses `text` (UTF-8, as the file holds it).
    explicit CodexConfig(QByteArray text);
    ~CodexConfig();
    CodexConfig(const CodexConfig&) = delete;
    CodexConfig& operator=(const CodexConfig&) = delete;

    bool parsed() const;
    // Where the parse failed: the 1-based line (0 when the parser named none) and what it said.
    int errorLine() const { return errorLine_; }
    const QString& error() const { return error_; }

    std::optional<Notify> notify() const;
    // The byte offset where the line of the first table that is not inline ([x] or [[x]])
    // begins; absent when there is none. Text inserted there is top-level and outside strings.
    std::optional<qsizetype> firstTableLine() const;
    // True when both parse and hold the same settings once their top-level notify is left out.
    bool sameApartFromNotify(const CodexConfig& other) const;

    const QByteArray& text() const { return text_; }

private:
    struct Tree;

    // The byte offset of a parser position (1-based line, and column in characters).
    qsizetype offsetOf(unsigned line, unsigned column) const;

    QByteArray text_;
    std::vector<qsizetype> lineStarts_;
    std::unique_ptr<Tree> tree_;
    int errorLine_ = 0;
    QString error_;
};
