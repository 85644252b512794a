#include "process/CommandRedaction.h"

#include "platform/ProcessTable.h"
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

// A secret that a program takes as a plain word at its place after a subcommand ("bw unlock
// <password>", "mc alias set <name> <url> <key> <secret>").
struct SecretAt {
    QStringList path;       // the subcommand's words, in order
    int position = 1;       // which plain word after them is the secret
    bool pairsCount = true; // false: "name=value" words are settings, not places ("vault login")
};

// How a plain word of a program carries its secret inside it.
enum class Shape {
    none,
    logon,          // Oracle's "user/password@database": the first plain word
    userAndPassword // "user:password@host" without a scheme (MySQL Shell)
};

// The flags of one program that carry a secret. Elsewhere the same letters mean other things
// ("-p" a port or a path, "-k" an insecure connection, "-w" a whole word, "-N" no command), so
// each is known only with its program.
struct ProgramSecrets {
    QString letters = {};      // short flags with a secret glued ("-ppw") or as the next word
    QString gluedLetters = {}; // short flags with a secret only glued; alone they ask for it
    QStringList flags = {};    // whole flags followed by a secret ("-storepass pw"), or
                               // with it after "=" ("--body=pw")
    QStringList prefixes = {}; // a secret glued after them ("/p:pw")
    // The flags count only once the words of one of these have come ("login"; helm's "registry
    // login" and "repo add", where elsewhere its "-p" names a starter chart).
    std::vector<QStringList> subcommands = {};
    bool wrapper = false; // runs another program after its own flags
    // With "-b", the password is the last of the words after the flags (htpasswd's batch mode:
    // "file user pw", or "user pw" with "-n").
    bool batchPassword = false;
    std::vector<SecretAt> places = {};
    QStringList valueFlags = {}; // flags (without dashes) whose next word is their value
    Shape shape = Shape::none;
    // Flags whose value is cookies when it holds "=" ("-b 'a=1; b=2'") and a file otherwise.
    QStringList cookieFlags = {};
    // Its plain words are URLs, with or without their scheme ("curl host/bot1:tok/send").
    bool takesURLs = false;
    // Flags whose value is a file's path ("curl -o out/x.json", "wget -i list.txt"): never read
    // as a URL, whose path parts could pass for a token's place.
    QStringList pathFlags = {};
    // Flags whose value is a form field: "name=@file" or "name=<file" names a file's path.
    QStringList formFlags = {};
    // Flags whose value is "file:password" (curl's client certificate).
    QStringList certificateFlags = {};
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
    static const ProgramSecrets registryLogin{.letters = "p", .subcommands = {{"login"}}};
    static const ProgramSecrets helm{.letters = "p",
                                     .subcommands = {{"registry", "login"}, {"repo", "add"}}};
    static const ProgramSecrets openssl{.flags = {"-k", "-K", "-passin", "-passout"}};
    static const ProgramSecrets ldap{.letters = "w"};
    static const ProgramSecrets ldappasswd{.letters = "wsa"}; // bind, new and old password
    static const ProgramSecrets keytool{.flags = {"-storepass", "-keypass", "-srcstorepass",
                                                  "-deststorepass", "-srckeypass", "-destkeypass",
                                                  "-new"}};
    static const ProgramSecrets jarsigner{.flags = {"-storepass", "-keypass"}};
    static const ProgramSecrets zip{.letters = "P"};
    static const ProgramSecrets sevenZip{.gluedLetters = "p"};
    // RAR's "-p" alone asks for the password; "-hp" also hides the file names.
    static const ProgramSecrets rar{.gluedLetters = "p", .prefixes = {"-hp"}};
    static const ProgramSecrets sshKeygen{.letters = "NP"}; // new and old passphrase
    static const ProgramSecrets sqlServer{.letters = "P"};
    static const ProgramSecrets freerdp{.prefixes = {"/p:", "/gp:", "/pth:"}};
    static const ProgramSecrets htpasswd{.batchPassword = true};
    // Database and queue clients whose "-p" or "-P" is the password (for MQTT "-p" is the port).
    static const ProgramSecrets passwordP{.letters = "p"};
    static const ProgramSecrets mqtt{.letters = "P"};
    // IPMI: the password, and the two forms of the key that encrypts the session.
    static const ProgramSecrets ipmitool{.letters = "Pky"};
    static const ProgramSecrets doctl{.letters = "t"}; // the access token
    // SNMP: the community of v1 and v2c, and v3's authentication and privacy passphrases.
    static const ProgramSecrets snmp{.letters = "cAX"};
    // Of curl's and wget's options, only those named here take a file: the same letters are
    // switches or other values in the other program (wget's "-c" continues, its "-i" is the
    // file of URLs that curl's "-i" is not).
    static const ProgramSecrets curl{.cookieFlags = {"-b", "--cookie"},
                                     .takesURLs = true,
                                     .pathFlags = {"-c",           "--cookie-jar", "-K",
                                                   "--config",     "-D",           "--dump-header",
                                                   "--key",        "--cacert",     "--capath",
                                                   "--crlfile",    "--output-dir", "-o",
                                                   "--output",     "-T",           "--upload-file",
                                                   "--netrc-file", "--trace",      "--trace-ascii",
                                                   "--stderr",     "--etag-save",  "--etag-compare",
                                                   "--hsts",       "--alt-svc",    "--libcurl"},
                                     .formFlags = {"-F", "--form"},
                                     .certificateFlags = {"-E", "--cert", "--proxy-cert"}};
    static const ProgramSecrets wget{
        .takesURLs = true,
        .pathFlags = {"-i", "--input-file", "-a", "--append-output", "-o", "--output-file", "-O",
                      "--output-document", "-P", "--directory-prefix", "--load-cookies",
                      "--save-cookies", "--ca-certificate", "--ca-directory", "--certificate",
                      "--crl-file", "--config"}};
    // Registry logins whose password flag is "-p" once the login subcommand has come.
    static const ProgramSecrets crane{.letters = "p", .subcommands = {{"auth", "login"}}};
    // Cloud Foundry: "-p" once "login" has come, and "cf auth <user> <password>".
    static const ProgramSecrets cloudFoundry{.letters = "p",
                                             .subcommands = {{"login"}},
                                             .places = {{.path = {"auth"}, .position = 2}},
                                             .valueFlags = {"origin"}};
    static const ProgramSecrets vault{
        .places = {{.path = {"login"}, .position = 1, .pairsCount = false}},
        .valueFlags = {"method", "path", "field", "format", "address", "namespace"}};
    static const ProgramSecrets bitwarden{
        .places = {{.path = {"unlock"}, .position = 1}, {.path = {"login"}, .position = 2}},
        .valueFlags = {"method", "code", "session"}};
    static const ProgramSecrets minioClient{
        .places = {{.path = {"alias", "set"}, .position = 4},
                   {.path = {"config", "host", "add"}, .position = 4}},
        .valueFlags = {"api", "path"}};
    static const ProgramSecrets github{.flags = {"--body", "-b"},
                                       .subcommands = {{"secret", "set"}}};
    static const ProgramSecrets oracle{.shape = Shape::logon};
    static const ProgramSecrets mysqlShell{.gluedLetters = "p", .shape = Shape::userAndPassword};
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
        {"buildah", &registryLogin},
        {"skopeo", &registryLogin},
        {"oras", &registryLogin},
        {"oc", &registryLogin},
        {"cf", &cloudFoundry},
        {"crane", &crane},
        {"helm", &helm},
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
        {"rar", &rar},
        {"unrar", &rar},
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
        {"mongosh", &passwordP},
        {"mongo", &passwordP},
        {"mongodump", &passwordP},
        {"mongorestore", &passwordP},
        {"mongoexport", &passwordP},
        {"mongoimport", &passwordP},
        {"mongostat", &passwordP},
        {"mongotop", &passwordP},
        {"mongofiles", &passwordP},
        {"twine", &passwordP},
        {"cqlsh", &passwordP},
        {"mosquitto_pub", &mqtt},
        {"mosquitto_sub", &mqtt},
        {"mosquitto_rr", &mqtt},
        {"ipmitool", &ipmitool},
        {"doctl", &doctl},
        {"snmpwalk", &snmp},
        {"snmpbulkwalk", &snmp},
        {"snmpget", &snmp},
        {"snmpgetnext", &snmp},
        {"snmpbulkget", &snmp},
        {"snmpset", &snmp},
        {"snmptable", &snmp},
        {"snmptrap", &snmp},
        {"snmpinform", &snmp},
        {"snmpstatus", &snmp},
        {"snmpdf", &snmp},
        {"snmpdelta", &snmp},
        {"curl", &curl},
        {"wget", &wget},
        {"vault", &vault},
        {"bw", &bitwarden},
        {"mc", &minioClient},
        {"mcli", &minioClient},
        {"gh", &github},
        {"sqlplus", &oracle},
        {"sqlldr", &oracle},
        {"expdp", &oracle},
        {"impdp", &oracle},
        {"mysqlsh", &mysqlShell},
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
    static const UserFlag etcd{QString(), {QStringLiteral("user")}, u':'};
    static const std::map<QString, const UserFlag*> programs = {
        {"curl", &curl},        {"smbclient", &samba}, {"rpcclient", &samba}, {"smbcacls", &samba},
        {"smbcquotas", &samba}, {"smbget", &samba},    {"lftp", &lftp},       {"etcdctl", &etcd},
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
// user only (the program asks for the password) and stays, unless it is shaped like a token,
// which some programs take in a user's place.
QString maskAfterSeparator(const QString& word, QChar separator) {
    const qsizetype at = word.indexOf(separator);
    if (at < 0) return looksLikeSecret(word) ? mask() : word;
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

// How many quote characters a word begins with.
qsizetype openingQuotes(const QString& word) {
    qsizetype n = 0;
    while (n < word.size() && isQuote(word[n]))
        ++n;
    return n;
}

// One word of a secret header's value: "name=value" pairs (cookies) keep their names, any other
// word is hidden whole; the shell's quotes around it and a closing ";" stay.
QString maskHeaderWord(const QString& word) {
    const qsizetype opening = openingQuotes(word);
    const qsizetype quotes = std::min(closingQuotes(word), word.size() - opening);
    QString core = word.mid(opening, word.size() - opening - quotes);
    const bool more = core.endsWith(u';');
    if (more) core.chop(1);
    const qsizetype eq = core.indexOf(u'=');
    const QString masked =
        eq > 0 && isCookieName(core.left(eq)) ? core.left(eq + 1) + mask() : mask();
    return word.left(opening) + masked + (more ? QStringLiteral(";") : QString()) +
           word.right(quotes);
}

// Whether a secret header's value goes on in the next word: this one ends with a ";" that no
// quote closes ("a=1; b=2").
bool headerGoesOn(const QString& word) {
    return closingQuotes(word) == 0 && word.endsWith(u';');
}

// A cookie flag's value: cookies ("name=value") keep their names; anything else is the file
// that holds them, and stays.
QString cookieValue(const QString& word) {
    return word.contains(u'=') ? maskHeaderWord(word) : word;
}

// Oracle's logon "user/password@database" (or "user/password"): the password between the first
// "/" and the last "@" is hidden. "/" alone, "/nolog" and "user@database" hold none.
std::optional<QString> maskLogon(const QString& word) {
    const qsizetype opening = openingQuotes(word);
    const qsizetype end = word.size() - std::min(closingQuotes(word), word.size() - opening);
    const qsizetype slash = word.indexOf(u'/', opening);
    if (slash <= opening || slash >= end) return std::nullopt;
    const qsizetype at = word.lastIndexOf(u'@', end - 1);
    if (at >= opening && at < slash) return std::nullopt;
    const qsizetype passwordEnd = at > slash ? at : end;
    if (passwordEnd == slash + 1) return std::nullopt; // no password: it is asked for
    return word.left(slash + 1) + mask() + word.mid(passwordEnd);
}

// "user:password@host" without a scheme (MySQL Shell's connection string): the user and the
// host stay. A word with a scheme is the URL rule's.
std::optional<QString> maskUserAndPassword(const QString& word) {
    if (word.contains(QStringLiteral("://"))) return std::nullopt;
    const qsizetype opening = openingQuotes(word);
    const qsizetype at = word.lastIndexOf(u'@');
    if (at <= opening) return std::nullopt;
    const QStringView user = QStringView(word).mid(opening, at - opening);
    if (user.contains(u'/')) return std::nullopt;
    const qsizetype colon = user.indexOf(u':');
    if (colon <= 0 || colon + 1 == user.size()) return std::nullopt;
    return word.left(opening + colon + 1) + mask() + word.mid(at);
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

// "user:password@host/..." without a scheme, in a word that is a URL by its place (curl's and
// wget's URLs, a URL flag's value): the user and everything from the "@" on stay. As in a URL
// with a scheme, the user information ends at the last "@" before the path.
std::optional<QString> redactSchemelessPassword(const QString& word) {
    const qsizetype start = openingQuotes(word);
    qsizetype end = start;
    while (end < word.size() && !QStringView(u"/?#").contains(word[end]))
        ++end;
    if (end <= start) return std::nullopt;
    const qsizetype at = word.lastIndexOf(u'@', end - 1);
    if (at <= start) return std::nullopt;
    const qsizetype colon = word.indexOf(u':', start);
    if (colon < 0 || colon > at) return std::nullopt;
    return word.left(colon + 1) + mask() + word.mid(at);
}

// A chat bot's "bot<id>:<token>" and a webhook's "webhooks/<id>/<token>" are secrets by their
// shape wherever they stand: in a URL without a scheme handed to any program, after a
// variable's "=", inside a file's name. The token must be as long as the services make them,
// so a folder such as "bot42:v2" or "webhooks/2024/handler.js" stays.
QString maskTokenShapes(const QString& word) {
    struct Form {
        QStringView marker;
        QChar afterId;
        qsizetype shortest;
    };
    static constexpr Form forms[] = {{u"bot", u':', 30}, {u"webhooks/", u'/', 40}};
    const auto isTokenChar = [](QChar c) {
        return isAsciiLetter(c) || isAsciiDigit(c) || c == u'-' || c == u'_';
    };
    QString out = word;
    for (const Form& form : forms) {
        for (qsizetype at = out.indexOf(form.marker, 0, Qt::CaseInsensitive); at >= 0;
             at = out.indexOf(form.marker, at + 1, Qt::CaseInsensitive)) {
            const qsizetype id = at + form.marker.size();
            qsizetype start = id;
            while (start < out.size() && isAsciiDigit(out[start]))
                ++start;
            if (start == id || start == out.size() || out[start] != form.afterId) continue;
            qsizetype end = ++start;
            while (end < out.size() && isTokenChar(out[end]))
                ++end;
            if (end - start < form.shortest) continue;
            out = out.left(start) + mask() + out.mid(end);
        }
    }
    return out;
}

// A token in a URL's path: a chat bot's "/bot<id>:<token>/" and a webhook's
// "/webhooks/<id>/<token>". The numeric id stays; the token goes, up to the next "/", "?",
// "#" or quote. Only for URLs: in a file's path the same shapes are folders
// ("/srv/app/webhooks/2024/handler.js", "/home/me/chatbot/bot42:v2/run.py").
std::optional<QString> redactPathToken(const QString& word) {
    // The marker, and the character that ends the numeric id after it.
    static const std::pair<QString, QChar> forms[] = {
        {QStringLiteral("/bot"), u':'},
        {QStringLiteral("/webhooks/"), u'/'},
    };
    QString out = word;
    bool changed = false;
    for (const auto& [marker, afterId] : forms) {
        for (qsizetype at = out.indexOf(marker, 0, Qt::CaseInsensitive); at >= 0;
             at = out.indexOf(marker, at + 1, Qt::CaseInsensitive)) {
            const qsizetype id = at + marker.size();
            qsizetype start = id;
            while (start < out.size() && out[start] >= u'0' && out[start] <= u'9')
                ++start;
            if (start == id || start == out.size() || out[start] != afterId) continue;
            qsizetype end = ++start;
            while (end < out.size() && !QStringView(u"/?#\"'").contains(out[end]))
                ++end;
            if (end == start) continue;
            out = out.left(start) + mask() + out.mid(end);
            changed = true;
        }
    }
    if (!changed) return std::nullopt;
    return out;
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

// What a program's flag says its next word is.
enum class Value {
    other,
    path,       // a file's path
    form,       // a form field, which names a file after "=@" or "=<"
    certificate // "file:password"
};

// Rule for a word that is not a flag (or the value after "=" of a flag that names no secret):
// a secret assignment, a URL credential, a secret parameter of a query or form, a secret JSON
// member, a header whose name is secret ("X-Api-Key:value", or "X-Api-Key:" with the value as
// the next word) and, where `tokens` is set, a bare token.
struct Plain {
    QString word;
    bool maskNext = false;
    bool header = false; // the next words are a secret header's value
    bool cookie = false; // the next word is cookies, or the file that holds them
    Value value = Value::other;
};

// Whether a flag's value is a URL ("--url", "--webhook-url", "--endpoint"), which may then be
// written without its scheme.
bool namesURL(const QString& name) {
    qsizetype from = name.size();
    while (from > 0 && name[from - 1] != u'-' && name[from - 1] != u'_' && name[from - 1] != u'.')
        --from;
    const QString last = name.mid(from).toLower();
    return last == u"url" || last == u"uri" || last == u"webhook" || last == u"endpoint";
}

// `url`: the word is a URL by its place (a URL flag's value), whether or not it has a scheme.
Plain redactPlain(const QString& w, bool tokens, bool url) {
    // A secret assignment hides all of its value, ";" and all; one inside a longer value
    // ("DSN=Server=db;Password=pw") hides its own part. Handed over in the shell's quotes
    // ("-var 'db_password=pw'"), the quotes stay around the mask.
    const qsizetype opening = openingQuotes(w);
    const qsizetype assigned = w.indexOf(u'=', opening);
    if (assigned > opening && isSecretName(w.mid(opening, assigned - opening))) {
        const qsizetype quotes =
            opening > 0 ? std::min(closingQuotes(w), w.size() - assigned - 1) : 0;
        return {w.left(assigned + 1) + mask() + w.right(quotes)};
    }
    if (auto connection = redactConnectionString(w)) return {*connection};
    if (auto hook = redactWebhook(w)) return {*hook};
    // A URL may carry a password, a token in its path and secret parameters, and a JSON body a
    // URL: each rule runs on what the one before left.
    QString word = w;
    bool changed = false;
    const bool hasScheme = w.contains(QStringLiteral("://"));
    const bool isURL = url || hasScheme;
    if (url && !hasScheme) {
        if (auto redacted = redactSchemelessPassword(word)) {
            word = *redacted;
            changed = true;
        }
    }
    for (auto rule : {redactURLPassword, redactPathToken, redactParameters}) {
        if (rule == redactPathToken && !isURL) continue;
        if (auto redacted = rule(word)) {
            word = *redacted;
            changed = true;
        }
    }
    if (auto members = redactJSONMembers(word)) return {members->word, members->valueNext};
    if (changed) return {word};
    // A header whose name is secret, from `from` on: with the shell's quote before its name
    // ("-H \"Cookie: a=b\""), or as a setting's value ("http.extraHeader=Authorization: ...").
    const auto header = [&](qsizetype from) -> std::optional<Plain> {
        while (from < w.size() && isQuote(w[from]))
            ++from;
        const qsizetype colon = w.indexOf(u':', from);
        if (colon <= from || !isSecretName(w.mid(from, colon - from))) return std::nullopt;
        if (colon == w.size() - 1) return Plain{w, true, true};
        // A scheme glued to the name: the credential is the next word.
        const QString glued = w.mid(colon + 1);
        if (schemes().count(glued.left(glued.size() - closingQuotes(glued)).toLower()))
            return Plain{w, closingQuotes(glued) == 0, true};
        return Plain{w.left(colon + 1) + maskHeaderWord(glued)};
    };
    if (auto found = header(0)) return *found;
    if (const qsizetype eq = w.indexOf(u'='); eq > 0)
        if (auto found = header(eq + 1)) return *found;
    if (tokens && looksLikeSecret(w)) return {mask()};
    return {w};
}

// curl's client certificate "file:password": the file shows, the password after the first ":"
// that no backslash escapes is hidden (curl reads a file name's colon written as "\:"). A
// PKCS#11 address ("pkcs11:object=...") names a key store's object, not a password.
QString certificateValue(const QString& w) {
    const qsizetype opening = openingQuotes(w);
    if (QStringView(w).mid(opening).startsWith(u"pkcs11:", Qt::CaseInsensitive)) return w;
    const qsizetype quotes = std::min(closingQuotes(w), w.size() - opening);
    for (qsizetype i = opening; i < w.size() - quotes; ++i) {
        if (w[i] == u'\\') {
            ++i;
        } else if (w[i] == u':') {
            if (i + 1 == w.size() - quotes) return w; // nothing after it
            return w.left(i + 1) + mask() + w.right(quotes);
        }
    }
    return redactPlain(w, true, false).word;
}

// A form field that names the file it sends ("file=@a.txt", "text=<a.txt").
bool isFormFile(const QString& w) {
    const qsizetype eq = w.indexOf(u'=');
    return eq > 0 && eq + 1 < w.size() && (w[eq + 1] == u'@' || w[eq + 1] == u'<');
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
        : secrets_(secrets), subcommandWords_(secrets->subcommands.size(), 0),
          places_(secrets->places.size()) {}

    // A secret flag of this program: the word as shown, and whether the next word is the
    // secret.
    std::optional<Plain> flag(const QString& w) const {
        if (!secrets_ || w.size() < 2) return std::nullopt;
        if (secrets_->cookieFlags.contains(w)) return Plain{w, false, false, true};
        for (const QString& name : secrets_->cookieFlags)
            if (w.startsWith(name + u'='))
                return Plain{w.left(name.size() + 1) + cookieValue(w.mid(name.size() + 1))};
        if (secrets_->shape == Shape::userAndPassword && w.startsWith(QStringLiteral("--uri=")))
            return Plain{w.left(6) + maskUserAndPassword(w.mid(6)).value_or(w.mid(6))};
        if (auto file = fileFlag(w)) return file;
        if (!armed()) return std::nullopt;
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
        }
        if (w[0] == u'-') {
            if (secrets_->flags.contains(w)) return Plain{w, true};
            for (const QString& name : secrets_->flags)
                if (w.startsWith(name + u'=')) return glued(name.size() + 1);
        }
        for (const QString& prefix : secrets_->prefixes)
            if (w.startsWith(prefix, Qt::CaseInsensitive)) return glued(prefix.size());
        return std::nullopt;
    }

    // A flag word of this program that changes what its other words are.
    void noteFlag(const QString& w) {
        if (!secrets_) return;
        if (!w.contains(u'=')) {
            qsizetype dashes = 0;
            while (dashes < w.size() && w[dashes] == u'-')
                ++dashes;
            if (secrets_->valueFlags.contains(w.mid(dashes))) skipValue_ = true;
        }
        if (!secrets_->batchPassword || w.startsWith(QStringLiteral("--"))) return;
        batch_ = batch_ || w.contains(u'b');
        noFile_ = noFile_ || w.contains(u'n');
        skipValue_ = w.endsWith(u'C') || w.endsWith(u'r'); // a cost or a number of rounds
    }

    // This plain word as shown when it is a secret, or holds one, by where it stands: the
    // subcommand arms the flags, a wrapper's program ends its own, and a program's places and
    // shapes name their secret. None when the word stays.
    std::optional<QString> byPlace(const QString& w, const QString& lower) {
        if (!secrets_) return std::nullopt;
        if (!armed()) {
            for (size_t i = 0; i < subcommandWords_.size(); ++i)
                if (lower == secrets_->subcommands[i][subcommandWords_[i]]) ++subcommandWords_[i];
            // A place stands on its own path, whether or not the flags' subcommand came.
            if (std::exchange(skipValue_, false)) return std::nullopt;
            return atPlace(w, lower);
        }
        if (secrets_->wrapper) {
            *this = {};
            return std::nullopt;
        }
        if (std::exchange(skipValue_, false)) return std::nullopt;
        ++positionals_;
        if (secrets_->batchPassword && batch_ && positionals_ == (noFile_ ? 2 : 3)) return mask();
        if (auto secret = atPlace(w, lower)) return secret;
        if (secrets_->shape == Shape::logon && positionals_ == 1) return maskLogon(w);
        if (secrets_->shape == Shape::userAndPassword) return maskUserAndPassword(w);
        return std::nullopt;
    }

    // Whether this program's plain words are URLs.
    bool takesURLs() const { return secrets_ && secrets_->takesURLs; }

private:
    // A flag of this program whose value is a file (or, for a certificate, a file and its
    // password): the next word, or the value after "=" or glued to a short flag.
    std::optional<Plain> fileFlag(const QString& w) const {
        const std::pair<const QStringList&, Value> kinds[] = {
            {secrets_->pathFlags, Value::path},
            {secrets_->formFlags, Value::form},
            {secrets_->certificateFlags, Value::certificate},
        };
        for (const auto& [flags, kind] : kinds) {
            if (flags.contains(w)) return Plain{.word = w, .value = kind};
            for (const QString& name : flags) {
                const bool glued = name.size() == 2 && w.startsWith(name);
                if (!glued && !w.startsWith(name + u'=')) continue;
                const qsizetype at = glued ? 2 : name.size() + 1;
                const QString value = w.mid(at);
                if (kind == Value::certificate) return Plain{w.left(at) + certificateValue(value)};
                if (kind == Value::form && !isFormFile(value)) return std::nullopt;
                return Plain{w.left(at) + redactPlain(value, false, false).word};
            }
        }
        return std::nullopt;
    }

    // The mask when this plain word is the secret at one of the program's places.
    std::optional<QString> atPlace(const QString& w, const QString& lower) {
        const bool pair = w.contains(u'=');
        for (size_t i = 0; i < places_.size(); ++i) {
            const SecretAt& at = secrets_->places[i];
            Place& place = places_[i];
            if (place.pathWords < at.path.size()) {
                if (lower == at.path[place.pathWords]) ++place.pathWords;
                continue;
            }
            if (pair && !at.pairsCount) continue;
            if (++place.count == at.position) return mask();
        }
        return std::nullopt;
    }

    struct Place {
        qsizetype pathWords = 0; // how many words of its path have come
        int count = 0;           // plain words since the whole path came
    };
    bool armed() const {
        if (secrets_->subcommands.empty()) return true;
        for (size_t i = 0; i < subcommandWords_.size(); ++i)
            if (subcommandWords_[i] == secrets_->subcommands[i].size()) return true;
        return false;
    }

    const ProgramSecrets* secrets_ = nullptr;
    std::vector<qsizetype> subcommandWords_; // how many words of each subcommand have come
    std::vector<Place> places_;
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

// A NetworkManager setting that holds a secret ("wifi-sec.psk", "802-1x.password", and the
// "password" of "nmcli device wifi connect <name> password <pw>").
bool isNetworkSecretSetting(const QString& lower) {
    const QString last = lower.section(u'.', -1);
    const bool wepKey = last.size() == 8 && last.startsWith(QStringLiteral("wep-key")) &&
                        last[7] >= u'0' && last[7] <= u'3';
    return last == u"password" || last == u"psk" || last == u"secrets" || last == u"pin" ||
           last.endsWith(QStringLiteral("-password")) || wepKey;
}

// Words that say what the next word is: "login <user> password <pw>" (netrc's form, which tools
// take on their command line), "config set <key> <value>" ("aws configure set", "npm config
// set", and npm's own "npm set"), rclone's "config create <name> <type> <key> <value>...", and
// nmcli's "<setting> <value>".
struct Phrases {
    int login = 0;          // 1: "login" came; 2: and then its user
    bool configSet = false; // from here on, a secret key hides its value
    QString previous;       // the last plain word, lower-cased
    QString program;        // the command's program, from its first plain word

    std::optional<Plain> next(const QString& w, const QString& lower) {
        const QString before = std::exchange(previous, lower);
        if (const QString named = programName(lower); named == u"nmcli" || named == u"rclone")
            program = named;
        const int loginStep = std::exchange(login, lower == u"login" ? 1 : login == 1 ? 2 : 0);
        if (loginStep == 2 && isSecretName(w)) return Plain{w, true};
        if (program == u"nmcli" && isNetworkSecretSetting(lower)) return Plain{w, true};
        const bool rcloneConfig = program == u"rclone" && before == u"config" &&
                                  (lower == u"create" || lower == u"update");
        if (lower == u"set" || rcloneConfig) {
            const QString setter = programName(before);
            configSet = configSet || rcloneConfig || before == u"config" ||
                        before == u"configure" || setter == u"npm" || setter == u"pnpm";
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

// What the command that follows a "|" reads as a secret from its standard input: a flag that
// says so ("docker login --password-stdin", "gh auth login --with-token").
bool readsSecretFromInput(QString flag) {
    flag.chop(closingQuotes(flag));
    if (!flag.startsWith(u'-')) return false;
    qsizetype dashes = 0;
    while (dashes < flag.size() && flag[dashes] == u'-')
        ++dashes;
    const QString body = flag.mid(dashes).toLower();
    static const QString stdinSuffix = QStringLiteral("-stdin");
    if (body == u"with-token") return true;
    return body.endsWith(stdinSuffix) && isSecretName(body.chopped(stdinSuffix.size()));
}

// The words that "echo <secret> | <program> --password-stdin" writes into the pipe: the
// arguments of an "echo" or "printf" whose output a program reads as its password. In a command
// line the process table cut, what the last command writes into or reads from a pipe stands past
// the cut: an "echo" there, or one piped into it, may be writing a password.
std::vector<bool> echoedSecrets(const QStringList& words) {
    const QString& cutMark = platform::ProcessTable::cutMark();
    const bool cut = !words.isEmpty() && words.last() == cutMark;
    std::vector<bool> secret(words.size(), false);
    struct Command {
        qsizetype begin, end;
        bool piped; // ended by "|"
    };
    std::vector<Command> commands;
    qsizetype begin = 0;
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (words[i] == u"|") {
            commands.push_back({begin, i, true});
            begin = i + 1;
        } else if (endsCommand(words[i])) {
            commands.push_back({begin, i + 1, false});
            begin = i + 1;
        }
    }
    commands.push_back({begin, words.size(), false});
    for (size_t c = 0; c < commands.size(); ++c) {
        const Command& writer = commands[c];
        const bool last = c + 1 == commands.size();
        if (!(writer.piped || (last && cut))) continue;
        // The writer may be the command a shell was handed ("sh -c 'echo pw | ...'").
        qsizetype echo = writer.begin;
        while (echo < writer.end && programName(words[echo]) != u"echo" &&
               programName(words[echo]) != u"printf")
            ++echo;
        if (echo == writer.end) continue;
        bool reads = last || (cut && c + 2 == commands.size());
        if (!last) {
            const Command& reader = commands[c + 1];
            for (qsizetype i = reader.begin; i < reader.end && !reads; ++i)
                reads = readsSecretFromInput(words[i]);
        }
        if (!reads) continue;
        for (qsizetype i = echo + 1; i < writer.end; ++i)
            secret[size_t(i)] = !startsWithDash(words[i]) && words[i] != cutMark;
    }
    return secret;
}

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
        "password", "passwd",    "passphrase", "secret",     "token",
        "apikey",   "accesskey", "privatekey", "accountkey", // Azure's "AccountKey="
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
    // sshpass reads the password it types from this variable; "pass" alone at a name's end
    // would also catch "compass" and "bypass".
    if (words.count(joined) || joined == u"sshpass") return true;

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
    bool cookieNext = false;        // the next word is cookies or their file
    bool urlNext = false;           // the next word is a URL flag's value
    Value valueNext = Value::other; // what a program's flag says the next word is
    bool commandEnded = false;
    const std::vector<bool> echoed = echoedSecrets(words);
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString& w = words[i];
        const bool url = std::exchange(urlNext, false);
        const Value value = std::exchange(valueNext, Value::other);
        // A shell's ";", "&&" or "|" in a command handed to it ends one program's words.
        if (commandEnded) {
            program = {};
            userProgram.reset();
            phrases = {};
        }
        commandEnded = endsCommand(w);
        const QString lower = w.toLower();
        if (echoed[size_t(i)]) {
            out << mask();
            maskNext = headerNext = cookieNext = false;
            userNext.reset();
            continue;
        }
        if (std::exchange(cookieNext, false) && !startsWithDash(w)) {
            out << cookieValue(w);
            maskNext = headerNext = w.contains(u'=') && headerGoesOn(w);
            continue;
        }
        if (value == Value::certificate && !startsWithDash(w)) {
            out << certificateValue(w);
            continue;
        }
        if (const std::optional<QChar> separator = std::exchange(userNext, std::nullopt)) {
            if (!startsWithDash(w)) {
                out << maskAfterSeparator(w, *separator);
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
                    maskNext = headerNext = headerGoesOn(w);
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
            cookieNext = flag->cookie;
            valueNext = flag->value;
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
            // A registry's "user:password" (skopeo's, podman's and buildah's "--creds").
            static const QStringList credentialFlags = {"creds", "src-creds", "dest-creds"};
            if (credentialFlags.contains(body.left(eq < 0 ? body.size() : eq))) {
                if (eq < 0) {
                    out << w;
                    userNext = u':';
                } else {
                    out << w.left(dashes + eq + 1) + maskAfterSeparator(body.mid(eq + 1), u':');
                }
            } else if (eq >= 0) {
                const QString name = body.left(eq);
                // npm's "--//registry/:_authToken=..." names its setting's key as a path.
                if (isSecretName(name) || isSecretKey(name)) {
                    out << w.left(dashes) + name + u'=' + mask();
                    maskNext = false;
                } else {
                    // The value may still carry a credential of its own shape
                    // ("--header=X-Api-Key:pw", "--url=https://me:pw@host").
                    const Plain value = redactPlain(body.mid(eq + 1), false, namesURL(name));
                    out << w.left(dashes + eq + 1) + value.word;
                    maskNext = value.maskNext;
                    headerNext = value.header;
                }
            } else {
                out << w;
                maskNext = isSecretName(body);
                urlNext = namesURL(body);
            }
        } else {
            // A program with secret flags starts here; after a wrapper's own flags, the first
            // other word is the program it runs. A file option's value names no program
            // ("curl -o oc bob:pw@host").
            const bool path = value == Value::path || (value == Value::form && isFormFile(w));
            if (const ProgramSecrets* named = path ? nullptr : programSecretsOf(w))
                program = ProgramState(named);
            else if (const std::optional<QString> placed = program.byPlace(w, lower)) {
                out << *placed;
                continue;
            }
            if (const auto flag = path ? std::nullopt : userFlagOf(w)) userProgram = flag;
            if (const auto said = phrases.next(w, lower)) {
                out << said->word;
                maskNext = said->maskNext;
                continue;
            }
            // A URL written without its scheme starts with its host, never as a file's path
            // does ("node /srv/webhooks/1/out.json" names a file); and a file option's value
            // is a path wherever it starts ("curl -c jar/bot12:x.txt").
            const bool bareURL = program.takesURLs() && !path && !w.startsWith(u'/') &&
                                 !w.startsWith(u'.') && !w.startsWith(u'~');
            const Plain plain = redactPlain(w, true, url || bareURL);
            out << plain.word;
            maskNext = plain.maskNext;
            headerNext = plain.header;
        }
    }
    for (QString& word : out)
        word = maskTokenShapes(word);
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
