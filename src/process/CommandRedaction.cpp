#include "process/CommandRedaction.h"

#include "platform/SelfTestOutput.h"

#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <utility>

namespace CommandRedaction {
namespace {

bool isAllowedNameChar(char32_t c) {
    return c == U'-' || c == U'_' || c == U'.' || QChar::isLetterOrNumber(c);
}

bool isAsciiLetter(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}
bool isHexDigit(QChar c) {
    return isAsciiDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// A password inside a URL: "scheme://user:password@host..." keeps the user and everything from
// the "@" on. The user information ends at the last "@" before the path, so a password that
// itself holds a raw "@" is hidden whole rather than in part.
// A user part without a password is itself the credential in "https://TOKEN@host" (how git
// and HTTP clients are handed access tokens), so over http(s) it is masked whole; for other
// schemes ("ssh://git@host") only when it looks like a token.
std::optional<QString> redactURLPassword(const QString& word) {
    const qsizetype scheme = word.indexOf(QStringLiteral("://"));
    if (scheme < 0) return std::nullopt;
    const qsizetype start = scheme + 3;
    const qsizetype slash = word.indexOf(u'/', start);
    const qsizetype end = slash < 0 ? word.size() : slash;
    if (end <= start) return std::nullopt;
    const qsizetype at = word.lastIndexOf(u'@', end - 1);
    if (at < start) return std::nullopt;
    const QString user = word.mid(start, at - start);
    const qsizetype colon = user.indexOf(u':');
    if (colon >= 0) return word.left(start + colon + 1) + mask() + word.mid(at);
    if (user.isEmpty()) return std::nullopt;
    const QString schemeName = word.left(scheme).toLower();
    const bool overHttp =
        schemeName.endsWith(QStringLiteral("http")) || schemeName.endsWith(QStringLiteral("https"));
    if (!overHttp && !looksLikeSecret(user)) return std::nullopt;
    return word.left(start) + mask() + word.mid(at);
}

// The flags of one program that carry a secret. Elsewhere the same letters mean other things
// ("-p" a port or a path, "-k" an insecure connection, "-w" a whole word, "-N" no command), so
// each is known only with its program.
struct ProgramSecrets {
    QString letters = {};      // short flags with a secret glued ("-ppw") or as the next word
    QString gluedLetters = {}; // short flags with a secret only glued; alone they ask for it
    QStringList flags = {};    // whole flags followed by a secret ("-storepass pw")
    QStringList prefixes = {}; // a secret glued after them ("/p:pw")
    QString subcommand = {};   // the flags count only once this word has come ("login")
    bool wrapper = false;      // runs another program after its own flags
    // With "-b", the password is the last of the words after the flags (htpasswd's batch mode:
    // "file user pw", or "user pw" with "-n").
    bool batchPassword = false;
};

// The program a word names: its file name, without the shell's opening quote of a command
// handed over as one argument ("bash -c 'mysql -ppw'").
QString programName(const QString& word) {
    qsizetype opening = 0;
    while (opening < word.size() && (word[opening] == u'"' || word[opening] == u'\''))
        ++opening;
    return word.mid(opening).section(u'/', -1);
}

const ProgramSecrets* programSecretsOf(const QString& word) {
    static const ProgramSecrets mysql{.letters = "p"};
    static const ProgramSecrets sshpass{.letters = "p", .wrapper = true};
    static const ProgramSecrets redis{.letters = "a"};
    static const ProgramSecrets registryLogin{.letters = "p", .subcommand = "login"};
    static const ProgramSecrets openssl{.flags = {"-k", "-K", "-passin", "-passout"}};
    static const ProgramSecrets ldap{.letters = "w"};
    static const ProgramSecrets ldappasswd{.letters = "wsa"}; // bind, new and old password
    static const ProgramSecrets keytool{.flags = {"-storepass", "-keypass", "-srcstorepass",
                                                  "-deststorepass", "-srckeypass", "-destkeypass",
                                                  "-new"}};
    static const ProgramSecrets jarsigner{.flags = {"-storepass", "-keypass"}};
    static const ProgramSecrets zip{.letters = "P"};
    static const ProgramSecrets sevenZip{.gluedLetters = "p"};
    static const ProgramSecrets sshKeygen{.letters = "NP"}; // new and old passphrase
    static const ProgramSecrets sqlServer{.letters = "P"};
    static const ProgramSecrets freerdp{.prefixes = {"/p:", "/gp:", "/pth:"}};
    static const ProgramSecrets htpasswd{.batchPassword = true};
    static const std::map<QString, const ProgramSecrets*> programs = {
        {"mysql", &mysql},
        {"mysqldump", &mysql},
        {"mysqladmin", &mysql},
        {"mysqlimport", &mysql},
        {"mysqlshow", &mysql},
        {"mysqlcheck", &mysql},
        {"mysqlslap", &mysql},
        {"mariadb", &mysql},
        {"mariadb-dump", &mysql},
        {"mariadb-admin", &mysql},
        {"sshpass", &sshpass},
        {"redis-cli", &redis},
        {"valkey-cli", &redis},
        {"keydb-cli", &redis},
        {"docker", &registryLogin},
        {"podman", &registryLogin},
        {"nerdctl", &registryLogin},
        {"az", &registryLogin},
        {"openssl", &openssl},
        {"ldapsearch", &ldap},
        {"ldapadd", &ldap},
        {"ldapmodify", &ldap},
        {"ldapdelete", &ldap},
        {"ldapmodrdn", &ldap},
        {"ldapcompare", &ldap},
        {"ldapwhoami", &ldap},
        {"ldapexop", &ldap},
        {"ldappasswd", &ldappasswd},
        {"keytool", &keytool},
        {"jarsigner", &jarsigner},
        {"zip", &zip},
        {"unzip", &zip},
        {"7z", &sevenZip},
        {"7za", &sevenZip},
        {"7zr", &sevenZip},
        {"7zz", &sevenZip},
        {"ssh-keygen", &sshKeygen},
        {"sqlcmd", &sqlServer},
        {"bcp", &sqlServer},
        {"xfreerdp", &freerdp},
        {"xfreerdp3", &freerdp},
        {"wlfreerdp", &freerdp},
        {"wlfreerdp3", &freerdp},
        {"sdl-freerdp", &freerdp},
        {"sdl-freerdp3", &freerdp},
        {"htpasswd", &htpasswd},
    };
    const auto found = programs.find(programName(word));
    return found == programs.end() ? nullptr : found->second;
}

// Programs whose user flag takes "user<separator>password" ("curl -u me:pw", "smbclient -U
// me%pw"): the user stays, the password is hidden. Elsewhere "-u" is a user name alone.
struct UserFlag {
    QString letters;   // the short flags, glued ("-ume:pw") or with the next word
    QStringList names; // the long flags, "--user=me:pw" or with the next word
    QChar separator;
};

std::optional<UserFlag> userFlagOf(const QString& word) {
    static const UserFlag curl{
        QStringLiteral("uU"), {QStringLiteral("user"), QStringLiteral("proxy-user")}, u':'};
    static const UserFlag samba{QStringLiteral("U"), {QStringLiteral("user")}, u'%'};
    static const UserFlag lftp{QStringLiteral("u"), {}, u','};
    static const std::map<QString, const UserFlag*> programs = {
        {"curl", &curl},        {"smbclient", &samba}, {"rpcclient", &samba}, {"smbcacls", &samba},
        {"smbcquotas", &samba}, {"smbget", &samba},    {"lftp", &lftp},
    };
    const auto found = programs.find(programName(word));
    if (found == programs.end()) return std::nullopt;
    return *found->second;
}

bool isQuote(QChar c) {
    return c == u'"' || c == u'\'';
}

// How many quote characters a word ends with: a shell's quoting seen in a command line
// ("bash -c 'curl -u me:pw'") stays around the masked part.
qsizetype closingQuotes(const QString& word) {
    qsizetype n = 0;
    while (n < word.size() && isQuote(word[word.size() - 1 - n]))
        ++n;
    return n;
}

// "user<separator>password" with the password hidden; a word without the separator names a
// user only (the program asks for the password) and stays.
QString maskAfterSeparator(const QString& word, QChar separator) {
    const qsizetype at = word.indexOf(separator);
    if (at < 0) return word;
    const qsizetype quotes = closingQuotes(word);
    if (at + 1 >= word.size() - quotes) return word; // nothing after it
    return word.left(at + 1) + mask() + word.right(quotes);
}

bool isCookieName(const QString& name) {
    if (name.isEmpty()) return false;
    for (QChar c : name)
        if (!(isAsciiLetter(c) || isAsciiDigit(c) || c == u'-' || c == u'_' || c == u'.'))
            return false;
    return true;
}

// One word of a secret header's value: "name=value" pairs (cookies) keep their names, any other
// word is hidden whole; a closing ";" or quote stays.
QString maskHeaderWord(const QString& word) {
    const qsizetype quotes = closingQuotes(word);
    QString core = word.left(word.size() - quotes);
    const bool more = core.endsWith(u';');
    if (more) core.chop(1);
    const qsizetype eq = core.indexOf(u'=');
    const QString masked =
        eq > 0 && isCookieName(core.left(eq)) ? core.left(eq + 1) + mask() : mask();
    return masked + (more ? QStringLiteral(";") : QString()) + word.right(quotes);
}

// A Slack incoming-webhook address holds its secret as the last of three path parts:
// ".../services/T.../B.../<secret>".
std::optional<QString> redactWebhook(const QString& word) {
    static const QString marker = QStringLiteral("hooks.slack.com/services/");
    const qsizetype at = word.indexOf(marker, 0, Qt::CaseInsensitive);
    if (at < 0) return std::nullopt;
    const qsizetype team = at + marker.size();
    const qsizetype first = word.indexOf(u'/', team);
    if (first < 0) return std::nullopt;
    const qsizetype second = word.indexOf(u'/', first + 1);
    if (second < 0) return std::nullopt;
    qsizetype end = second + 1;
    while (end < word.size() && !QStringView(u"/?#\"'").contains(word[end]))
        ++end;
    if (end == second + 1) return std::nullopt;
    return word.left(second + 1) + mask() + word.mid(end);
}

// "key=value;key=value" (a database connection string): each part whose key names a secret
// ("Password=", "Pwd=") has its value hidden, up to the ";" or a closing quote.
std::optional<QString> redactConnectionString(const QString& word) {
    if (!word.contains(u';')) return std::nullopt;
    QStringList parts = word.split(u';');
    bool changed = false;
    for (QString& part : parts) {
        const qsizetype eq = part.indexOf(u'=');
        if (eq <= 0) continue;
        QString name = part.left(eq);
        while (!name.isEmpty() && isQuote(name[0]))
            name.remove(0, 1);
        if (!isSecretName(name)) continue;
        const qsizetype quotes = closingQuotes(part);
        if (eq + 1 >= part.size() - quotes) continue; // empty value
        part = part.left(eq + 1) + mask() + part.right(quotes);
        changed = true;
    }
    if (!changed) return std::nullopt;
    return parts.join(u';');
}

// The parameters of a query ("https://host/x?api_key=pw&page=2", "postgresql://db/x?password=pw")
// or of a form body ("user=bob&password=pw"): each one whose name is secret has its value
// hidden, up to the next "&", a "#" or the word's closing quotes.
std::optional<QString> redactParameters(const QString& word) {
    qsizetype start = word.indexOf(u'?') + 1;
    if (start == 0) {
        if (!word.contains(u'&')) return std::nullopt;
        while (start < word.size() && isQuote(word[start]))
            ++start;
    }
    qsizetype end = word.indexOf(u'#', start);
    if (end < 0) end = word.size() - closingQuotes(word);
    if (end < start) return std::nullopt;
    QString out = word.left(start);
    bool changed = false;
    for (qsizetype from = start;;) {
        qsizetype amp = word.indexOf(u'&', from);
        if (amp < 0 || amp > end) amp = end;
        const QString pair = word.mid(from, amp - from);
        const qsizetype eq = pair.indexOf(u'=');
        if (eq > 0 && eq + 1 < pair.size() && isSecretName(pair.left(eq))) {
            out += pair.left(eq + 1) + mask();
            changed = true;
        } else {
            out += pair;
        }
        if (amp == end) break;
        out += u'&';
        from = amp + 1;
    }
    if (!changed) return std::nullopt;
    return out + word.mid(end);
}

bool isMemberNameChar(QChar c) {
    return isAsciiLetter(c) || isAsciiDigit(c) || c == u'-' || c == u'_' || c == u'.';
}

// JSON members inside a word ({"password":"pw"}, also with escaped quotes, as JSON inside a
// JSON string has them): the value of each one whose name is secret is hidden. A string
// value ends at its closing quote; any other at the next ",", "}" or "]".
struct Members {
    QString word;
    bool valueNext = false; // the value, or the rest of it, is the next word
};

std::optional<Members> redactJSONMembers(const QString& word) {
    static const QString quoteColon = QStringLiteral("\":");
    if (!word.contains(quoteColon)) return std::nullopt;
    const QStringView view(word);
    QString out;
    qsizetype copied = 0;
    bool valueNext = false;
    for (qsizetype at = word.indexOf(u'"'); at >= 0 && !valueNext; at = word.indexOf(u'"', at)) {
        // How this name is quoted: `"`, or `\"` inside a JSON string.
        const bool escaped = at > 0 && word[at - 1] == u'\\';
        const QStringView quote = escaped ? QStringView(u"\\\"") : QStringView(u"\"");
        qsizetype nameEnd = at + 1;
        while (nameEnd < word.size() && isMemberNameChar(word[nameEnd]))
            ++nameEnd;
        if (!view.mid(nameEnd).startsWith(quote)) { // not a name: look on after it
            at = std::max(nameEnd, at + 1);
            continue;
        }
        const qsizetype colon = nameEnd + quote.size();
        if (nameEnd == at + 1 || colon >= word.size() || word[colon] != u':' ||
            !isSecretName(word.mid(at + 1, nameEnd - at - 1))) {
            at = colon;
            continue;
        }
        qsizetype valueStart = colon + 1;
        if (valueStart >= word.size()) { // {"password": "pw"}
            valueNext = true;
            break;
        }
        qsizetype valueEnd = valueStart;
        if (view.mid(valueStart).startsWith(quote)) {
            valueStart += quote.size();
            // The closing quote; in plain JSON, not one escaped by a backslash.
            for (valueEnd = valueStart;; ++valueEnd) {
                valueEnd = word.indexOf(quote, valueEnd);
                if (valueEnd < 0 || escaped || word[valueEnd - 1] != u'\\') break;
            }
            if (valueEnd < 0) { // the string goes on into the next word
                valueEnd = word.size() - closingQuotes(word);
                valueNext = true;
            }
            at = valueEnd + quote.size();
        } else {
            while (valueEnd < word.size() && !QStringView(u",}]").contains(word[valueEnd]))
                ++valueEnd;
            at = valueEnd;
        }
        out += view.mid(copied, valueStart - copied);
        out += mask();
        copied = std::max(valueEnd, valueStart);
    }
    if (copied == 0 && !valueNext) return std::nullopt;
    out += view.mid(copied);
    return Members{out, valueNext};
}

// Rule for a word that is not a flag (or the value after "=" of a flag that names no secret):
// a secret assignment, a URL credential, a secret parameter of a query or form, a secret JSON
// member, a header whose name is secret ("X-Api-Key:value", or "X-Api-Key:" with the value as
// the next word) and, where `tokens` is set, a bare token.
struct Plain {
    QString word;
    bool maskNext = false;
    bool header = false; // the next words are a secret header's value
};

Plain redactPlain(const QString& w, bool tokens) {
    // A secret assignment hides all of its value, ";" and all; one inside a longer value
    // ("DSN=Server=db;Password=pw") hides its own part.
    const qsizetype eq = w.indexOf(u'=');
    if (eq > 0 && isSecretName(w.left(eq))) return {w.left(eq) + u'=' + mask()};
    if (auto connection = redactConnectionString(w)) return {*connection};
    if (auto hook = redactWebhook(w)) return {*hook};
    // A URL may carry a password and secret parameters, and a JSON body a URL: each rule runs
    // on what the one before left.
    QString word = w;
    bool changed = false;
    if (auto url = redactURLPassword(word)) {
        word = *url;
        changed = true;
    }
    if (auto parameters = redactParameters(word)) {
        word = *parameters;
        changed = true;
    }
    if (auto members = redactJSONMembers(word)) return {members->word, members->valueNext};
    if (changed) return {word};
    // A header may come with the shell's quote before its name ("-H \"Cookie: a=b\"").
    qsizetype opening = 0;
    while (opening < w.size() && isQuote(w[opening]))
        ++opening;
    const qsizetype colon = w.indexOf(u':', opening);
    if (colon > opening && isSecretName(w.mid(opening, colon - opening))) {
        if (colon == w.size() - 1) return {w, true, true};
        return {w.left(colon + 1) + maskHeaderWord(w.mid(colon + 1))};
    }
    if (tokens && looksLikeSecret(w)) return {mask()};
    return {w};
}

// Shannon entropy in bits per character.
double entropy(const QString& word) {
    if (word.isEmpty()) return 0;
    std::map<char16_t, int> counts;
    for (QChar c : word)
        ++counts[c.unicode()];
    const double length = double(word.size());
    double sum = 0;
    for (const auto& [c, n] : counts) {
        const double p = double(n) / length;
        sum -= p * std::log2(p);
    }
    return sum;
}

bool startsWithDash(const QString& w) {
    return w.startsWith(u'-');
}

bool endsCommand(const QString& w) {
    return w == u"&&" || w == u"||" || w == u"|" || w == u"&" || w.endsWith(u';');
}

// Where the words of a program with secret flags stand.
class ProgramState {
public:
    ProgramState() = default;
    explicit ProgramState(const ProgramSecrets* secrets)
        : secrets_(secrets), armed_(secrets->subcommand.isEmpty()) {}

    // A secret flag of this program: the word as shown, and whether the next word is the
    // secret.
    std::optional<Plain> flag(const QString& w) const {
        if (!secrets_ || !armed_ || w.size() < 2) return std::nullopt;
        // What closes a command handed to a shell stays after the mask ("-ppw;", "/p:pw'").
        qsizetype closing = 0;
        while (closing < w.size() &&
               (isQuote(w[w.size() - 1 - closing]) || w[w.size() - 1 - closing] == u';'))
            ++closing;
        const auto glued = [&](qsizetype at) -> std::optional<Plain> {
            if (w.size() - closing <= at) return Plain{w}; // nothing glued to it
            return Plain{w.left(at) + mask() + w.right(closing)};
        };
        if (w[0] == u'-' && w[1] != u'-') {
            // "-p" alone hides the next word; "-pSECRET" what is glued to it.
            if (secrets_->letters.contains(w[1])) return w.size() == 2 ? Plain{w, true} : glued(2);
            if (w.size() > 2 && secrets_->gluedLetters.contains(w[1])) return glued(2);
            if (secrets_->flags.contains(w)) return Plain{w, true};
        }
        for (const QString& prefix : secrets_->prefixes)
            if (w.startsWith(prefix, Qt::CaseInsensitive)) return glued(prefix.size());
        return std::nullopt;
    }

    // A flag word of this program that changes what its other words are.
    void noteFlag(const QString& w) {
        if (!secrets_ || !secrets_->batchPassword || w.startsWith(QStringLiteral("--"))) return;
        batch_ = batch_ || w.contains(u'b');
        noFile_ = noFile_ || w.contains(u'n');
        skipValue_ = w.endsWith(u'C') || w.endsWith(u'r'); // a cost or a number of rounds
    }

    // Whether this plain word (lower-cased) is a secret by where it stands: the subcommand
    // arms the flags, and a wrapper's program ends its own.
    bool isSecretByPlace(const QString& lower) {
        if (!secrets_) return false;
        if (!armed_) {
            armed_ = lower == secrets_->subcommand;
            return false;
        }
        if (secrets_->wrapper) {
            *this = {};
            return false;
        }
        if (!secrets_->batchPassword) return false;
        if (skipValue_) {
            skipValue_ = false;
            return false;
        }
        return ++positionals_ == (noFile_ ? 2 : 3) && batch_;
    }

private:
    const ProgramSecrets* secrets_ = nullptr;
    bool armed_ = false;     // its subcommand has come, or it needs none
    bool batch_ = false;     // htpasswd's "-b"
    bool noFile_ = false;    // htpasswd's "-n"
    bool skipValue_ = false; // the next word is a flag's value
    int positionals_ = 0;    // words after the program that are no flag
};

// A key of a configuration setting ("aws_secret_access_key", npm's "//host/:_authToken"):
// secret when its last part names a secret.
bool isSecretKey(QString key) {
    while (!key.isEmpty() && isQuote(key[0]))
        key.remove(0, 1);
    const qsizetype cut = std::max(key.lastIndexOf(u':'), key.lastIndexOf(u'/'));
    return isSecretName(key.mid(cut + 1));
}

// Words that say what the next word is, whatever the program: "login <user> password <pw>"
// (netrc's form, which tools take on their command line), and "config set <key> <value>"
// ("aws configure set", "npm config set", and npm's own "npm set").
struct Phrases {
    int login = 0;          // 1: "login" came; 2: and then its user
    bool configSet = false; // from here on, a secret key hides its value
    QString previous;       // the last plain word, lower-cased

    std::optional<Plain> next(const QString& w, const QString& lower) {
        const QString before = std::exchange(previous, lower);
        const int loginStep = std::exchange(login, lower == u"login" ? 1 : login == 1 ? 2 : 0);
        if (loginStep == 2 && isSecretName(w)) return Plain{w, true};
        if (lower == u"set") {
            const QString program = programName(before);
            configSet = configSet || before == u"config" || before == u"configure" ||
                        program == u"npm" || program == u"pnpm";
            return std::nullopt;
        }
        if (!configSet) return std::nullopt;
        const qsizetype eq = w.indexOf(u'=');
        if (eq > 0) {
            if (isSecretKey(w.left(eq))) return Plain{w.left(eq + 1) + mask()};
            return std::nullopt;
        }
        if (isSecretKey(w)) return Plain{w, true};
        return std::nullopt;
    }
};

} // namespace

const QString& mask() {
    static const QString m(3, QChar(0x2022));
    return m;
}

const std::set<QString>& secretWords() {
    static const std::set<QString> words = {
        "token",  "key",        "apikey",        "password",   "passwd",      "pwd",       "pass",
        "secret", "auth",       "authorization", "credential", "credentials", "bearer",    "cookie",
        "pat",    "passphrase", "privatekey",    "accesskey",  "sig",         "signature",
    };
    return words;
}

const std::set<QString>& schemes() {
    static const std::set<QString> s = {"bearer", "basic", "token", "digest"};
    return s;
}

// Secret words that also name a secret at the end of a longer word (PGPASSWORD,
// MYSQLROOTPASSWORD, NPMTOKEN); short ones like "key" or "pass" would catch "monkey".
const std::vector<QString>& secretEndings() {
    static const std::vector<QString> endings = {
        "password", "passwd", "passphrase", "secret", "token", "apikey", "accesskey", "privatekey",
    };
    return endings;
}

bool isSecretName(const QString& name) {
    const QString lower = name.toLower();
    if (lower.isEmpty()) return false;
    for (char32_t c : lower.toUcs4())
        if (!isAllowedNameChar(c)) return false;

    QString joined = lower;
    joined.remove(u'-').remove(u'_');
    const auto& words = secretWords();
    if (words.count(joined)) return true;

    QString piece;
    for (qsizetype i = 0; i <= lower.size(); ++i) {
        const bool cut =
            i == lower.size() || lower[i] == u'-' || lower[i] == u'_' || lower[i] == u'.';
        if (!cut) {
            piece += lower[i];
            continue;
        }
        if (!piece.isEmpty() && words.count(piece)) return true;
        for (const QString& ending : secretEndings())
            if (piece.endsWith(ending)) return true;
        piece.clear();
    }
    return false;
}

bool looksLikeSecret(const QString& word) {
    if (word.size() < 20 || word.contains(u'/')) return false;

    bool allHex = true;
    int upper = 0, lower = 0, digits = 0, lowerRun = 0, longestLowerRun = 0;
    for (QChar c : word) {
        if (c.unicode() >= 128) return false;
        const bool letter = isAsciiLetter(c), digit = isAsciiDigit(c);
        if (!letter && !digit && !QStringView(u"-_+=.~").contains(c)) return false;
        allHex = allHex && isHexDigit(c);
        if (c >= u'a' && c <= u'z') {
            ++lower;
            longestLowerRun = std::max(longestLowerRun, ++lowerRun);
        } else {
            lowerRun = 0;
            if (c >= u'A' && c <= u'Z')
                ++upper;
            else if (digit)
                ++digits;
        }
    }
    if (allHex && word.size() >= 32) return true;

    const int classes = (upper > 0) + (lower > 0) + (digits > 0);
    if (classes < 2) return false;
    if (!((upper > 0 && lower > 0) || digits >= 2)) return false;
    if (!(longestLowerRun < 6 || (digits >= 3 && upper > 0))) return false;
    return entropy(word) >= 3.8;
}

QStringList redact(const QStringList& words) {
    static const QString authorizationColon = QStringLiteral("authorization:");
    static const QString authorizationEquals = QStringLiteral("authorization=");
    QStringList out;
    out.reserve(words.size());
    bool maskNext = false;
    bool headerNext = false;             // what `maskNext` hides is a secret header's value
    std::optional<QChar> userNext;       // the next word is "user<separator>password"
    ProgramState program;                // the program whose flags are being read
    std::optional<UserFlag> userProgram; // the same for programs with a user flag
    Phrases phrases;
    bool commandEnded = false;
    for (const QString& w : words) {
        // A shell's ";", "&&" or "|" in a command handed to it ends one program's words.
        if (commandEnded) {
            program = {};
            userProgram.reset();
            phrases = {};
        }
        commandEnded = endsCommand(w);
        const QString lower = w.toLower();
        if (userNext) {
            const QChar separator = *userNext;
            userNext.reset();
            if (!startsWithDash(w)) {
                out << maskAfterSeparator(w, separator);
                continue;
            }
        }
        if (maskNext) {
            if (schemes().count(lower)) {
                out << w;
                continue;
            }
            if (!startsWithDash(w)) {
                if (headerNext) {
                    out << maskHeaderWord(w);
                    // "a=1; b=2": the value goes on after a ";".
                    maskNext =
                        w.left(w.size() - closingQuotes(w)).endsWith(u';') && closingQuotes(w) == 0;
                    headerNext = maskNext;
                } else {
                    out << mask();
                    maskNext = false;
                }
                continue;
            }
            maskNext = false;
            headerNext = false;
        }

        if (lower == authorizationColon || lower == u"bearer") {
            out << w;
            maskNext = true;
        } else if (lower.startsWith(authorizationColon) || lower.startsWith(authorizationEquals)) {
            out << w.left(14) + mask();
            maskNext = true;
        } else if (const auto flag = program.flag(w)) {
            out << flag->word;
            maskNext = flag->maskNext;
        } else if (userProgram && w.size() >= 2 && w[0] == u'-' && w[1] != u'-' &&
                   userProgram->letters.contains(w[1])) {
            // "-u me:pw" or "-ume:pw".
            if (w.size() == 2) {
                out << w;
                userNext = userProgram->separator;
            } else {
                out << w.left(2) + maskAfterSeparator(w.mid(2), userProgram->separator);
            }
        } else if (userProgram && w.startsWith(QStringLiteral("--")) &&
                   userProgram->names.contains(w.mid(2).section(u'=', 0, 0))) {
            // "--user me:pw" or "--user=me:pw".
            const qsizetype eq = w.indexOf(u'=');
            if (eq < 0) {
                out << w;
                userNext = userProgram->separator;
            } else {
                out << w.left(eq + 1) + maskAfterSeparator(w.mid(eq + 1), userProgram->separator);
            }
        } else if (startsWithDash(w)) {
            program.noteFlag(w);
            phrases.login = 0;
            qsizetype dashes = 0;
            while (dashes < w.size() && w[dashes] == u'-')
                ++dashes;
            const QString body = w.mid(dashes);
            const qsizetype eq = body.indexOf(u'=');
            if (eq >= 0) {
                const QString name = body.left(eq);
                if (isSecretName(name)) {
                    out << w.left(dashes) + name + u'=' + mask();
                    maskNext = false;
                } else {
                    // The value may still carry a credential of its own shape
                    // ("--header=X-Api-Key:pw", "--url=https://me:pw@host").
                    const Plain value = redactPlain(body.mid(eq + 1), false);
                    out << w.left(dashes + eq + 1) + value.word;
                    maskNext = value.maskNext;
                    headerNext = value.header;
                }
            } else {
                out << w;
                maskNext = isSecretName(body);
            }
        } else {
            // A program with secret flags starts here; after a wrapper's own flags, the first
            // other word is the program it runs.
            if (const ProgramSecrets* named = programSecretsOf(w))
                program = ProgramState(named);
            else if (program.isSecretByPlace(lower)) {
                out << mask();
                continue;
            }
            if (const auto flag = userFlagOf(w)) userProgram = flag;
            if (const auto said = phrases.next(w, lower)) {
                out << said->word;
                maskNext = said->maskNext;
                continue;
            }
            const Plain plain = redactPlain(w, true);
            out << plain.word;
            maskNext = plain.maskNext;
            headerNext = plain.header;
        }
    }
    return out;
}

QStringList args(const QString& commandLine) {
    return redact(commandLine.split(u' ', Qt::SkipEmptyParts));
}

bool selfTest() {
    const QString m = mask();
    const auto line = [](const QString& input) { return args(input).join(u' '); };
    const auto same = [&](const QString& input, const QString& expected) {
        return [=] { return line(input) == expected; };
    };
    const auto unchanged = [&](const QString& input) { return same(input, input); };
    const QString hex64 =
        QStringLiteral("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08");

    using Case = std::pair<const char*, std::function<bool()>>;
    const std::vector<Case> cases = {
        {"--token value",
         same("node --token m4gp7w worker.js", "node --token " + m + " worker.js")},
        {"--token=value", same("node --token=m4gp7w", "node --token=" + m)},
        {"--api-key value", same("x --api-key zuv", "x --api-key " + m)},
        {"--password / --secret / --key",
         same("a --password q --secret r --key s",
              "a --password " + m + " --secret " + m + " --key " + m)},
        {"-p is left alone (port)", unchanged("serve -p 3000")},
        {"--keep stays", unchanged("tool --keep going")},
        {"--keyboard stays", unchanged("tool --keyboard us")},
        {"env *_TOKEN=", same("GITHUB_TOKEN=tkn_q node a.js", "GITHUB_TOKEN=" + m + " node a.js")},
        {"env PASSWORD=", same("PASSWORD=dravel9 run", "PASSWORD=" + m + " run")},
        {"PORT= stays", unchanged("PORT=3000 node a.js")},
        {"Authorization header", same("curl -H Authorization: Bearer qwz784 https://x",
                                      "curl -H Authorization: Bearer " + m + " https://x")},
        {"Authorization= joined", [&] { return !line("curl Authorization=zuv").contains("zuv"); }},
        {"url password", same("git clone https://me:pw@github.com/a/b",
                              "git clone https://me:" + m + "@github.com/a/b")},
        {"jwt-ish token", same("run Qm9vTXlaWkRkUnFwYnZ4.TnBxVmFrWXp3.Rk2pLw7Xc", "run " + m)},
        {"hex secret", same("run " + hex64, "run " + m)},
        {"path stays", unchanged("node /Users/o/app/dist/index.js")},
        {"dashed words stay", unchanged("node chromium_headless_shell-1169")},
        {"script name stays", unchanged("bun test")},
        {"flag after secret flag isn't eaten", unchanged("x --token --verbose")},
    };

    return SelfTestOutput::reportCases(QStringLiteral("redaction"), cases);
}

} // namespace CommandRedaction
