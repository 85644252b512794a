#include "process/CommandRedaction.h"
#include "process/ProcRecord.h"
#include "workspace/BackgroundServices.h"

#include <gtest/gtest.h>
#include <QRegularExpression>
#include <random>

using namespace CommandRedaction;

namespace {
QString line(const QString& input) {
    return args(input).join(u' ');
}
const QString M = QString(3, QChar(0x2022));
} // namespace

TEST(CommandRedaction, SelfTestPassesAllCases) {
    testing::internal::CaptureStdout();
    EXPECT_TRUE(selfTest());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 19);
    EXPECT_EQ(out.find("FAIL"), std::string::npos);
    EXPECT_NE(out.find("PASS redaction: flag after secret flag isn't eaten\n"), std::string::npos);
}

TEST(CommandRedaction, MaskIsThreeBullets) {
    EXPECT_EQ(mask(), M);
    EXPECT_EQ(mask().toUtf8().size(), 9);
    EXPECT_EQ(secretWords().size(), 20u);
    EXPECT_EQ(schemes().size(), 4u);
}

TEST(CommandRedaction, Lines) {
    struct Case {
        QString input, expected;
    };
    const Case cases[] = {
        // Headers: matched without regard to case, as whole words.
        {"curl -H authorization: bearer abc", "curl -H authorization: bearer " + M},
        {"curl Bearer abc def", "curl Bearer " + M + " def"},
        {"x --token Bearer abc", "x --token Bearer " + M},
        {"x --token basic digest abc", "x --token basic digest " + M},
        {"curl -H AUTHORIZATION:Bearer abc", "curl -H AUTHORIZATION:" + M + " " + M},
        {"curl Authorization=zuv next", "curl Authorization=" + M + " " + M},
        {"curl xauthorization: abc", "curl xauthorization: abc"},
        // Flags.
        {"x --TOKEN=", "x --TOKEN=" + M},
        {"x -password=a=b", "x -password=" + M},
        {"x --port=9 --token", "x --port=9 --token"},
        {"x --token --verbose y", "x --token --verbose y"},
        {"x --token - y", "x --token - y"},
        {"x -- y", "x -- y"},
        {"x --x-api-key   v", "x --x-api-key " + M},
        {"x --name=Qm9vTXlaWkRkUnFwYnZ4TnBx", "x --name=Qm9vTXlaWkRkUnFwYnZ4TnBx"},
        // Plain words.
        {"=token x", "=token x"},
        {"db.password=x run", "db.password=" + M + " run"},
        {"a/token=x", "a/token=x"},
        {"git clone https://me@github.com/a/b", "git clone https://" + M + "@github.com/a/b"},
        {"git clone ssh://git@github.com/a/b", "git clone ssh://git@github.com/a/b"},
        {"git clone https://@github.com/a/b", "git clone https://@github.com/a/b"},
        {"curl https://host/x/me:pw@y", "curl https://host/x/me:pw@y"},
        {"curl https://me:pw@host:8080/x?q=1", "curl https://me:" + M + "@host:8080/x?q=1"},
        {"curl https://me:@host", "curl https://me:" + M + "@host"},
        {"run 0123456789abcdef0123456789abcde", "run 0123456789abcdef0123456789abcde"},
        {"run A1b2C3d4E5f6A7b8C9d0E1f2A", "run " + M},
        {"open /Users/o/aB3dE5gH7jK9mN1pQ2sTuV/x", "open /Users/o/aB3dE5gH7jK9mN1pQ2sTuV/x"},
        {"", ""},
        {"   ", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(line(c.input), c.expected) << c.input.toStdString();
}

// Forms real command lines use that the rules above do not name: a database or cache client's
// own password flag, a secret variable whose name ends in a secret word, a token alone before
// the "@" of a URL, and an API-key header in a flag's value.
TEST(CommandRedaction, EverydayPasswordForms) {
    const QString token = "ghp_R8x2Lq9ZtY4wVb7NcK3mHs6PdJf1GaEu0Q5r";
    struct Case {
        QString input, expected;
    };
    const Case cases[] = {
        {"mysql -u root -p pw shop", "mysql -u root -p " + M + " shop"},
        {"mysql -ppw shop", "mysql -p" + M + " shop"},
        {"/usr/bin/mysqldump -uroot -ps3cr3t db", "/usr/bin/mysqldump -uroot -p" + M + " db"},
        {"PGPASSWORD=pw psql -h db", "PGPASSWORD=" + M + " psql -h db"},
        {"sshpass -p pw ssh -p 2222 host", "sshpass -p " + M + " ssh -p 2222 host"},
        {"redis-cli -h cache -a pw ping", "redis-cli -h cache -a " + M + " ping"},
        {"git push https://TOKEN@github.com/o/r", "git push https://" + M + "@github.com/o/r"},
        {"git push https://" + token + "@github.com/o/r",
         "git push https://" + M + "@github.com/o/r"},
        {"curl --header=X-Api-Key:pw https://x", "curl --header=X-Api-Key:" + M + " https://x"},
        {"curl -H X-Api-Key:pw https://x", "curl -H X-Api-Key:" + M + " https://x"},
        {"curl -H X-Api-Key: pw https://x", "curl -H X-Api-Key: " + M + " https://x"},
        {"x --url=https://me:pw@host/a", "x --url=https://me:" + M + "@host/a"},
        // A user with a password: the user may stay, the password never does.
        {"curl -u alice:pw https://x", "curl -u alice:" + M + " https://x"},
        {"curl -ualice:pw https://x", "curl -ualice:" + M + " https://x"},
        {"curl --user=alice:pw https://x", "curl --user=alice:" + M + " https://x"},
        {"/usr/bin/curl -s --user alice:p:w https://x",
         "/usr/bin/curl -s --user alice:" + M + " https://x"},
        {"curl -U proxy:pw https://x", "curl -U proxy:" + M + " https://x"},
        {"smbclient //nas/share -U user%pw", "smbclient //nas/share -U user%" + M},
        {"smbclient //nas/share -Uuser%pw -c ls", "smbclient //nas/share -Uuser%" + M + " -c ls"},
        {"bash -c 'curl -u alice:pw https://x'", "bash -c 'curl -u alice:" + M + " https://x'"},
        // A webhook address that is itself the secret.
        {"curl -X POST https://hooks.slack.com/services/T0A1B2C3D/B4E5F6G7H/q8Rz2Lm4Xv9Wk1Ys",
         "curl -X POST https://hooks.slack.com/services/T0A1B2C3D/B4E5F6G7H/" + M},
        {"notify --url=https://hooks.slack.com/services/T0A/B1C/s3cr3t?x=1",
         "notify --url=https://hooks.slack.com/services/T0A/B1C/" + M + "?x=1"},
        // Cookies keep their names, in and out of the shell's quotes.
        {"curl -H \"Cookie: session=abc123\" https://x",
         "curl -H \"Cookie: session=" + M + "\" https://x"},
        {"curl -H \"Cookie: a=1; b=2\" https://x",
         "curl -H \"Cookie: a=" + M + "; b=" + M + "\" https://x"},
        {"curl -H Cookie:session=abc123 https://x", "curl -H Cookie:session=" + M + " https://x"},
        // A password inside a connection string: the rest of it stays readable.
        {"app --db=Server=db;User=sa;Password=hunter2;Database=shop",
         "app --db=Server=db;User=sa;Password=" + M + ";Database=shop"},
        {"ConnectionStrings__Main=Host=db;Pwd=hunter2 dotnet run",
         "ConnectionStrings__Main=Host=db;Pwd=" + M + " dotnet run"},
        {"sqlcmd \"Server=db;Password=hunter2\"", "sqlcmd \"Server=db;Password=" + M + "\""},
        // Elsewhere the same flags keep their meaning: ports, paths, plain words.
        {"serve -p 3000 -a all", "serve -p 3000 -a all"},
        {"ssh -p 2222 host", "ssh -p 2222 host"},
        {"curl -H Content-Type:application/json", "curl -H Content-Type:application/json"},
        {"OLDPWD=/home/o make", "OLDPWD=/home/o make"},
        {"sudo -u alice:staff id", "sudo -u alice:staff id"},
        {"curl -u alice https://x", "curl -u alice https://x"},
        {"smbclient -L nas -U guest", "smbclient -L nas -U guest"},
        {"app --db=Server=db;Database=shop", "app --db=Server=db;Database=shop"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(line(c.input), c.expected) << c.input.toStdString();
}

// Secrets that only a program's own flag, or the shape of a word, gives away: each masked by its
// program and flag, while the same letters elsewhere (a port, a path, a word match) stay.
TEST(CommandRedaction, SecretsKnownByTheirProgramAndFlag) {
    struct Case {
        QString input, expected;
    };
    const Case cases[] = {
        {"aws configure set aws_secret_access_key X",
         "aws configure set aws_secret_access_key " + M},
        {"aws configure set default.aws_session_token X --profile p",
         "aws configure set default.aws_session_token " + M + " --profile p"},
        {"openssl enc -aes-256-cbc -k X -in a", "openssl enc -aes-256-cbc -k " + M + " -in a"},
        {"openssl rsa -passin pass:X -in key.pem", "openssl rsa -passin " + M + " -in key.pem"},
        {"docker login -u bob -p X registry.io", "docker login -u bob -p " + M + " registry.io"},
        {"/usr/bin/podman login -pX quay.io", "/usr/bin/podman login -p" + M + " quay.io"},
        {"az login -u bob -p X", "az login -u bob -p " + M},
        {"htpasswd -b file user X", "htpasswd -b file user " + M},
        {"htpasswd -nbB user X", "htpasswd -nbB user " + M},
        {"htpasswd -bC 12 file user X", "htpasswd -bC 12 file user " + M},
        {"node app.js {\"password\":\"X\"}", "node app.js {\"password\":\"" + M + "\"}"},
        {"curl --data-raw {\"token\":\"X\",\"n\":1}",
         "curl --data-raw {\"token\":\"" + M + "\",\"n\":1}"},
        {"curl -d '{\"token\": \"X\"}'", "curl -d '{\"token\": " + M},
        {"run {\"a\":{\"pin\":1,\"apiKey\":12345}}",
         "run {\"a\":{\"pin\":1,\"apiKey\":" + M + "}}"},
        {"aws lambda invoke --payload {\"body\":\"{\\\"password\\\":\\\"X\\\"}\"}",
         "aws lambda invoke --payload {\"body\":\"{\\\"password\\\":\\\"" + M + "\\\"}\"}"},
        {"login bob password X", "login bob password " + M},
        {"curl --netrc-file - machine h login bob password X",
         "curl --netrc-file - machine h login bob password " + M},
        {"ldapsearch -x -D cn=admin -w X -b dc=x",
         "ldapsearch -x -D cn=admin -w " + M + " -b dc=x"},
        {"ldappasswd -w X -a old -s new", "ldappasswd -w " + M + " -a " + M + " -s " + M},
        {"npm config set //reg/:_authToken=X", "npm config set //reg/:_authToken=" + M},
        {"npm set //reg/:_authToken X", "npm set //reg/:_authToken " + M},
        {"keytool -list -keystore ks -storepass X", "keytool -list -keystore ks -storepass " + M},
        {"zip -P X out.zip a", "zip -P " + M + " out.zip a"},
        {"unzip -PX out.zip", "unzip -P" + M + " out.zip"},
        {"7z a -pX out.7z a", "7z a -p" + M + " out.7z a"},
        {"ssh-keygen -p -P old -N X -f key", "ssh-keygen -p -P " + M + " -N " + M + " -f key"},
        {"sqlcmd -S db -U sa -P X", "sqlcmd -S db -U sa -P " + M},
        {"curl -d \"user=bob&password=X\"", "curl -d \"user=bob&password=" + M + "\""},
        {"curl https://api.x/v1?page=2&api_key=X#top",
         "curl https://api.x/v1?page=2&api_key=" + M + "#top"},
        {"curl https://me:pw@x/a?token=X", "curl https://me:" + M + "@x/a?token=" + M},
        {"psql postgresql://db/x?password=X", "psql postgresql://db/x?password=" + M},
        {"lftp -u bob,X sftp://h", "lftp -u bob," + M + " sftp://h"},
        {"xfreerdp /v:h /u:bob /p:X", "xfreerdp /v:h /u:bob /p:" + M},
        // Database, queue, hardware and cloud clients with a password or token flag of their own.
        {"mongosh mongodb://db -u bob -p X", "mongosh mongodb://db -u bob -p " + M},
        {"twine upload -u __token__ -p X dist/a.whl",
         "twine upload -u __token__ -p " + M + " dist/a.whl"},
        {"cqlsh db 9042 -u cassandra -p X", "cqlsh db 9042 -u cassandra -p " + M},
        {"mosquitto_pub -h mq -p 1883 -u bob -P X -t t -m hi",
         "mosquitto_pub -h mq -p 1883 -u bob -P " + M + " -t t -m hi"},
        {"ipmitool -I lanplus -H bmc -U admin -P X chassis status",
         "ipmitool -I lanplus -H bmc -U admin -P " + M + " chassis status"},
        {"doctl -t X compute droplet list", "doctl -t " + M + " compute droplet list"},
        {"rar a -pX out.rar docs", "rar a -p" + M + " out.rar docs"},
        {"unrar x -hpX in.rar", "unrar x -hp" + M + " in.rar"},
        {"snmpwalk -v3 -u bob -a SHA -A X -x AES -X Y h",
         "snmpwalk -v3 -u bob -a SHA -A " + M + " -x AES -X " + M + " h"},
        {"snmpget -v2c -c X h sysName.0", "snmpget -v2c -c " + M + " h sysName.0"},
        {"etcdctl --user root:X get k", "etcdctl --user root:" + M + " get k"},
        {"etcdctl --user=root:X get k", "etcdctl --user=root:" + M + " get k"},
        // Cookies given to curl keep their names.
        {"curl -b \"session=X\" https://x", "curl -b \"session=" + M + "\" https://x"},
        {"curl -b \"a=X; b=Y\" https://x", "curl -b \"a=" + M + "; b=" + M + "\" https://x"},
        {"curl --cookie=sid=X https://x", "curl --cookie=sid=" + M + " https://x"},
        // A secret at its place after a subcommand, or after a subcommand's flag.
        {"vault login X", "vault login " + M},
        {"vault login -method=userpass username=bob password=X",
         "vault login -method=userpass username=bob password=" + M},
        {"bw unlock X --raw", "bw unlock " + M + " --raw"},
        {"cf auth bob X", "cf auth bob " + M},
        {"cf auth --origin ldap bob X", "cf auth --origin ldap bob " + M},
        {"bw login bob@example.com X", "bw login bob@example.com " + M},
        {"mc alias set play https://play.min.io AKIA X",
         "mc alias set play https://play.min.io AKIA " + M},
        {"mc alias set --api S3v4 play https://h AKIA X",
         "mc alias set --api S3v4 play https://h AKIA " + M},
        {"gh secret set API_KEY --body X", "gh secret set API_KEY --body " + M},
        {"gh secret set K -b X -R o/r", "gh secret set K -b " + M + " -R o/r"},
        {"gh secret set K --body=X", "gh secret set K --body=" + M},
        {"nmcli device wifi connect Home password X",
         "nmcli device wifi connect Home password " + M},
        {"nmcli connection modify Home wifi-sec.psk X",
         "nmcli connection modify Home wifi-sec.psk " + M},
        {"rclone config create s3r s3 provider AWS secret_access_key X region eu",
         "rclone config create s3r s3 provider AWS secret_access_key " + M + " region eu"},
        // Only the secret part of a word holding "/" goes.
        {"sqlplus scott/X@orcl @report.sql", "sqlplus scott/" + M + "@orcl @report.sql"},
        {"sqlplus -s system/X", "sqlplus -s system/" + M},
        {"sqlplus scott/X@//db.example.com:1521/orcl",
         "sqlplus scott/" + M + "@//db.example.com:1521/orcl"},
        {"mysqlsh root:X@db:3306 --sql", "mysqlsh root:" + M + "@db:3306 --sql"},
        {"mysqlsh --uri=root:X@db", "mysqlsh --uri=root:" + M + "@db"},
        {"curl https://api.telegram.org/bot123456:X-Yz_1/sendMessage",
         "curl https://api.telegram.org/bot123456:" + M + "/sendMessage"},
        {"curl -X POST https://discord.com/api/webhooks/1234567890/X?wait=true",
         "curl -X POST https://discord.com/api/webhooks/1234567890/" + M + "?wait=true"},
        // A URL without its scheme where a URL flag gives it.
        {"notify --webhook-url discord.com/api/webhooks/1234567890/X",
         "notify --webhook-url discord.com/api/webhooks/1234567890/" + M},
        {"bot --url=api.telegram.org/bot123456:X/sendMessage",
         "bot --url=api.telegram.org/bot123456:" + M + "/sendMessage"},
        // Helm's password flag where it logs in to a registry or adds a repository.
        {"helm registry login r.example.com -u bob -p X",
         "helm registry login r.example.com -u bob -p " + M},
        {"helm repo add co https://charts.example.com --username bob --password X",
         "helm repo add co https://charts.example.com --username bob --password " + M},
        {"helm repo add co https://charts.example.com -u bob -p X",
         "helm repo add co https://charts.example.com -u bob -p " + M},
        // A line the process table cut: what an echo there writes may go to a program that reads
        // a password, past the cut.
        {"sh -c echo X | \u2026", "sh -c echo " + M + " | \u2026"},
        {"sh -c cd /srv; echo -n X \u2026", "sh -c cd /srv; echo -n " + M + " \u2026"},
        {"npm publish --//registry.npmjs.org/:_authToken=X",
         "npm publish --//registry.npmjs.org/:_authToken=" + M},
        // Connection strings, settings and headers by the shape of their words.
        {"az storage blob list --connection-string "
         "DefaultEndpointsProtocol=https;AccountName=acct;AccountKey=X==;EndpointSuffix=core",
         "az storage blob list --connection-string "
         "DefaultEndpointsProtocol=https;AccountName=acct;AccountKey=" +
             M + ";EndpointSuffix=core"},
        {"app Endpoint=sb://ns.example.net/;SharedAccessKeyName=Root;SharedAccessKey=X=",
         "app Endpoint=sb://ns.example.net/;SharedAccessKeyName=Root;SharedAccessKey=" + M},
        {"terraform apply -var \"db_password=X\"",
         "terraform apply -var \"db_password=" + M + "\""},
        {"bash -c 'PGPASSWORD=X psql'", "bash -c 'PGPASSWORD=" + M + " psql'"},
        {"git -c http.extraHeader=Authorization: Basic X clone https://h/r",
         "git -c http.extraHeader=Authorization: Basic " + M + " clone https://h/r"},
        {"git -c \"http.extraHeader=Authorization: Bearer X\" fetch",
         "git -c \"http.extraHeader=Authorization: Bearer " + M + "\" fetch"},
        {"curl -H \"Authorization:Bearer X\" https://x",
         "curl -H \"Authorization:Bearer " + M + "\" https://x"},
        // A secret echoed into a program that reads it from its input.
        {"sh -c \"echo X | docker login -u bob --password-stdin\"",
         "sh -c \"echo " + M + " | docker login -u bob --password-stdin\""},
        {"echo -n X | gh auth login --with-token",
         "echo -n " + M + " | gh auth login --with-token"},
        // The same letters and words elsewhere keep their meaning.
        {"serve -p 3000", "serve -p 3000"},
        {"ssh -p 22 host", "ssh -p 22 host"},
        {"mkdir -p a", "mkdir -p a"},
        {"grep -w x f", "grep -w x f"},
        {"curl -k https://x", "curl -k https://x"},
        {"npm token list", "npm token list"},
        {"docker run -p 8080:80 img", "docker run -p 8080:80 img"},
        {"az vm open-port -p 443", "az vm open-port -p 443"},
        {"openssl s_client -connect h:443 -keylogfile k",
         "openssl s_client -connect h:443 -keylogfile k"},
        {"unzip -p a.zip f", "unzip -p a.zip f"},
        {"7z a -p out.7z", "7z a -p out.7z"},
        {"ldapsearch -W -s sub", "ldapsearch -W -s sub"},
        {"htpasswd -c file user", "htpasswd -c file user"},
        {"xfreerdp /v:h /port:3389", "xfreerdp /v:h /port:3389"},
        {"lftp -u bob sftp://h", "lftp -u bob sftp://h"},
        {"npm config set color false", "npm config set color false"},
        {"curl https://x/search?q=a&page=2", "curl https://x/search?q=a&page=2"},
        {"node app.js {\"user\":\"bob\"}", "node app.js {\"user\":\"bob\"}"},
        {"git log --format=%H&%s", "git log --format=%H&%s"},
        {"bash -c mysql -ppw; ssh -p 22 h", "bash -c mysql -p" + M + "; ssh -p 22 h"},
        {"sshpass -p pw ssh -p 2222 h", "sshpass -p " + M + " ssh -p 2222 h"},
        {"mongosh --port 27017", "mongosh --port 27017"},
        {"twine upload dist/a.whl", "twine upload dist/a.whl"},
        {"mosquitto_sub -h mq -p 1883 -t t", "mosquitto_sub -h mq -p 1883 -t t"},
        {"ipmitool -H bmc -U admin -E chassis status",
         "ipmitool -H bmc -U admin -E chassis status"},
        {"doctl compute droplet list", "doctl compute droplet list"},
        {"rar x archive.rar", "rar x archive.rar"},
        {"rar a -p out.rar docs", "rar a -p out.rar docs"}, // asks for the password
        {"etcdctl --user root get k", "etcdctl --user root get k"},
        {"curl -b cookies.txt https://x", "curl -b cookies.txt https://x"},
        {"curl -c jar.txt -b jar.txt https://x", "curl -c jar.txt -b jar.txt https://x"},
        {"vault login -method=userpass username=bob", "vault login -method=userpass username=bob"},
        {"vault kv get secret/app", "vault kv get secret/app"},
        {"bw list items --search mail", "bw list items --search mail"},
        {"mc alias set play https://play.min.io", "mc alias set play https://play.min.io"},
        {"mc alias list", "mc alias list"},
        {"gh secret list", "gh secret list"},
        {"gh secret set K", "gh secret set K"},
        {"gh variable set K --body v", "gh variable set K --body v"},
        {"nmcli device wifi connect Home", "nmcli device wifi connect Home"},
        {"rclone config create s3r s3 provider AWS region eu",
         "rclone config create s3r s3 provider AWS region eu"},
        {"sqlplus /nolog", "sqlplus /nolog"},
        {"sqlplus / as sysdba", "sqlplus / as sysdba"},
        {"sqlplus scott@orcl", "sqlplus scott@orcl"},
        {"mysqlsh root@db --sql", "mysqlsh root@db --sql"},
        {"docker run img:1.0@sha256:abc", "docker run img:1.0@sha256:abc"},
        {"curl https://api.telegram.org/bot/getMe", "curl https://api.telegram.org/bot/getMe"},
        {"curl https://x/api/webhooks", "curl https://x/api/webhooks"},
        {"terraform apply -var \"region=eu\"", "terraform apply -var \"region=eu\""},
        {"git -c http.extraHeader=X-Trace:1 fetch", "git -c http.extraHeader=X-Trace:1 fetch"},
        {"cat pw.txt | docker login --password-stdin",
         "cat pw.txt | docker login --password-stdin"},
        {"echo hello | grep h", "echo hello | grep h"},
        {"sh -c echo hello | grep h; ls \u2026", "sh -c echo hello | grep h; ls \u2026"},
        // Paths are no URLs: their folders keep their names, and the script name shows.
        {"node /srv/app/webhooks/2024/handler.js", "node /srv/app/webhooks/2024/handler.js"},
        // A program that takes URLs takes them without a scheme too; its files stay whole.
        {"curl api.telegram.org/bot123456:X-Yz_1/sendMessage",
         "curl api.telegram.org/bot123456:" + M + "/sendMessage"},
        {"wget -q hooks.example/webhooks/42/Tok_9", "wget -q hooks.example/webhooks/42/" + M},
        {"curl -o /srv/webhooks/2024/out.json https://x",
         "curl -o /srv/webhooks/2024/out.json https://x"},
        {"python3 /home/me/chatbot/bot42:v2/run.py", "python3 /home/me/chatbot/bot42:v2/run.py"},
        {"run --config /srv/webhooks/1/x.yml", "run --config /srv/webhooks/1/x.yml"},
        {"helm create web -p starter", "helm create web -p starter"},
        {"helm upgrade web ./chart --set image.tag=2",
         "helm upgrade web ./chart --set image.tag=2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(line(c.input), c.expected) << c.input.toStdString();
}

// A chat bot's and a webhook's token is a secret by its shape, whatever program is handed it and
// wherever it stands in a word; the path-like words around such shapes stay whole: the values
// of curl's and wget's file options, and names too short to be a token.
TEST(CommandRedaction, TokensByTheirShapeAndFilesByTheirFlag) {
    const QString chars = "mihA_2O76UMFxFkM_R5Kjp1vRt-1fjORS_6ilI8ihN5KXSc7Tvo_hBKqFYY_kv5ZJr3J";
    const QString bot = chars.left(35), hook = chars; // as long as the services make them
    struct Case {
        QString input, expected;
    };
    const Case cases[] = {
        {"python3 bot.py api.example.org/bot123456789:" + bot + "/sendMessage",
         "python3 bot.py api.example.org/bot123456789:" + M + "/sendMessage"},
        {"node notify.js WEBHOOK_URL=chat.example.com/api/webhooks/1234567890/" + hook,
         "node notify.js WEBHOOK_URL=chat.example.com/api/webhooks/1234567890/" + M},
        {"run --chat=BOT42:" + bot + ".json", "run --chat=BOT42:" + M + ".json"},
        {"run bot1:" + chars.left(30) + " webhooks/1/" + chars.left(40),
         "run bot1:" + M + " webhooks/1/" + M},
        {"run bot1:" + chars.left(29) + " webhooks/1/" + chars.left(39),
         "run bot1:" + chars.left(29) + " webhooks/1/" + chars.left(39)},
        {"curl -c jar/bot12:" + bot + " https://x", "curl -c jar/bot12:" + M + " https://x"},
        // A password in a URL that curl or wget takes without its scheme.
        {"curl bob:pw@example.com/x", "curl bob:" + M + "@example.com/x"},
        {"wget -q bob:pw@example.com/x", "wget -q bob:" + M + "@example.com/x"},
        {"curl 'me@corp.com:p@ss@example.com/a@v2'",
         "curl 'me@corp.com:" + M + "@example.com/a@v2'"},
        {"curl -o out.json bob:pw@example.com", "curl -o out.json bob:" + M + "@example.com"},
        {"curl -o oc -u bob:pw bob:pw@example.com",
         "curl -o oc -u bob:" + M + " bob:" + M + "@example.com"},
        // Registry logins' password flag, and a registry's "user:password".
        {"cf login -a https://api.example.com -u bob -p X",
         "cf login -a https://api.example.com -u bob -p " + M},
        {"oc login https://api.example.com:6443 -u bob -p X",
         "oc login https://api.example.com:6443 -u bob -p " + M},
        {"buildah login -u bob -p X quay.io", "buildah login -u bob -p " + M + " quay.io"},
        {"crane auth login r.example.com -u bob -p X",
         "crane auth login r.example.com -u bob -p " + M},
        {"oras login -u bob -pX r.example.com", "oras login -u bob -p" + M + " r.example.com"},
        {"skopeo login -u bob -p X quay.io", "skopeo login -u bob -p " + M + " quay.io"},
        {"skopeo copy --src-creds bob:X --dest-creds=al:i:ce docker://a docker://b",
         "skopeo copy --src-creds bob:" + M + " --dest-creds=al:" + M + " docker://a docker://b"},
        {"podman pull --creds bob:X img", "podman pull --creds bob:" + M + " img"},
        {"podman pull --creds aB3dE5gH7jK9mN1pQ2sT img", "podman pull --creds " + M + " img"},
        {"SSHPASS=X sshpass -e ssh host", "SSHPASS=" + M + " sshpass -e ssh host"},
        // curl's client certificate carries its password after a ":".
        {"curl -E certs/client.pem:X https://x", "curl -E certs/client.pem:" + M + " https://x"},
        {"curl --cert=c.pem:X -Ec.pem:Y https://x",
         "curl --cert=c.pem:" + M + " -Ec.pem:" + M + " https://x"},
        {"curl -E c\\:1.pem:X https://x", "curl -E c\\:1.pem:" + M + " https://x"},
        // A file option's value whose path parts could pass for a token's place.
        {"curl -c jar/bot12:x.txt https://x", "curl -c jar/bot12:x.txt https://x"},
        {"curl -b jar/bot12:x.txt https://x", "curl -b jar/bot12:x.txt https://x"},
        {"curl -K cfg/bot9:z.conf", "curl -K cfg/bot9:z.conf"},
        {"curl -D hdr/webhooks/12/h.txt https://x", "curl -D hdr/webhooks/12/h.txt https://x"},
        {"curl -E certs/webhooks/12/c.pem https://x", "curl -E certs/webhooks/12/c.pem https://x"},
        {"curl --key keys/webhooks/12/k.pem https://x",
         "curl --key keys/webhooks/12/k.pem https://x"},
        {"curl --key=k/bot1:2.pem --cacert ca/webhooks/12/ca.pem https://x",
         "curl --key=k/bot1:2.pem --cacert ca/webhooks/12/ca.pem https://x"},
        {"curl --output-dir out/webhooks/12/x -O https://x",
         "curl --output-dir out/webhooks/12/x -O https://x"},
        {"curl -o out/webhooks/12/x.json -T up/bot1:a.txt ftp://h/",
         "curl -o out/webhooks/12/x.json -T up/bot1:a.txt ftp://h/"},
        {"curl -F file=@/srv/webhooks/12/a.txt -F b=<in/bot1:b.txt https://x",
         "curl -F file=@/srv/webhooks/12/a.txt -F b=<in/bot1:b.txt https://x"},
        {"wget -i urls/webhooks/12/list.txt", "wget -i urls/webhooks/12/list.txt"},
        {"wget -a log/webhooks/12/l -P dl/webhooks/12 https://x",
         "wget -a log/webhooks/12/l -P dl/webhooks/12 https://x"},
        {"wget --load-cookies jar/bot12:x.txt --save-cookies=jar/bot12:y.txt https://x",
         "wget --load-cookies jar/bot12:x.txt --save-cookies=jar/bot12:y.txt https://x"},
        {"wget -O out/bot1:a.html -o log/bot1:b.log https://x",
         "wget -O out/bot1:a.html -o log/bot1:b.log https://x"},
        {"python3 run.py chatbot/bot42:v2/run.py webhooks/2024/handler.js",
         "python3 run.py chatbot/bot42:v2/run.py webhooks/2024/handler.js"},
        {"skopeo copy --creds bob docker://a docker://b",
         "skopeo copy --creds bob docker://a docker://b"},
        {"curl -E pkcs11:object=my-key https://x", "curl -E pkcs11:object=my-key https://x"},
        // What is no file keeps its masks: a form's fields, the other program's letters, cookies.
        {"curl -F token=X -F url=h.example/bot1:Y/send https://x",
         "curl -F token=" + M + " -F url=h.example/bot1:" + M + "/send https://x"},
        {"wget -c api.example.org/bot123:X/send", "wget -c api.example.org/bot123:" + M + "/send"},
        {"curl -i h.example/webhooks/42/X", "curl -i h.example/webhooks/42/" + M},
        {"curl -b sid=X https://x", "curl -b sid=" + M + " https://x"},
        {"curl --key X.pem -o o https://x --pass X", "curl --key X.pem -o o https://x --pass " + M},
    };
    for (const Case& c : cases)
        EXPECT_EQ(line(c.input), c.expected) << c.input.toStdString();
}

// A bot's or webhook's token of its full length never survives, whatever program it is handed
// to, under whichever flag, and whatever stands around it in its word.
TEST(CommandRedaction, TokenShapesNeverSurviveAnywhere) {
    std::mt19937 rng(20240917);
    const auto number = [&](int lo, int hi) {
        return std::uniform_int_distribution<int>(lo, hi)(rng);
    };
    const auto pick = [&](const QStringList& from) {
        return from[number(0, int(from.size()) - 1)];
    };
    const QString tokenChars = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_";
    const QStringList commands = {"curl",        "wget",    "node run.js", "python3 bot.py",
                                  "curl -o",     "curl -c", "curl -K",     "curl --key",
                                  "curl -F f=@", "wget -i", "wget -P",     "sh -c 'curl",
                                  "curl -b",     "curl -E", "docker run",  "mysql -p"};
    const QStringList before = {"",
                                "https://h.example/",
                                "h.example/api/",
                                "./",
                                "X_URL=",
                                "--out=",
                                "'",
                                "jar/",
                                "/srv/a/",
                                "robot"};
    const QStringList after = {"", "/sendMessage", ".txt", "?wait=true", "'", "/x.json"};
    for (int n = 0; n < 2000; ++n) {
        QString token;
        const bool bot = number(0, 1) == 0;
        for (int i = number(bot ? 30 : 40, 80); i > 0; --i)
            token += tokenChars[number(0, int(tokenChars.size()) - 1)];
        const QString id = QString::number(number(1, 999999999));
        const QString word =
            pick(before) + (bot ? "bot" + id + ":" : "webhooks/" + id + "/") + token + pick(after);
        const QString input = pick(commands) + " " + word;
        const QString output = line(input);
        ASSERT_FALSE(output.contains(token)) << input.toStdString();
    }
}

// A raw "@" or an e-mail address in the user information must not let part of the password
// through: the user information runs to the last "@" before the path.
TEST(CommandRedaction, URLPasswordHiddenWholeWhenItHoldsAnAt) {
    EXPECT_EQ(line("git clone https://me:p@ss@host/a/b"),
              "git clone https://me:" + M + "@host/a/b");
    EXPECT_EQ(line("git clone https://me@corp.com:s3cr3t@host/a"),
              "git clone https://me@corp.com:" + M + "@host/a");
    EXPECT_EQ(line("curl https://me:pw@host/path@v2"), "curl https://me:" + M + "@host/path@v2");
}

TEST(CommandRedaction, RedactKeepsTheNumberOfWords) {
    const QStringList words = {"a", "--token", "", "Bearer", "x", "--key=", "tail"};
    EXPECT_EQ(redact(words).size(), words.size());
    EXPECT_TRUE(redact({}).isEmpty());
}

TEST(CommandRedaction, SecretNames) {
    for (const char* yes : {"API_KEY", "api-key", "Private_Key", "ACCESS-KEY", "GITHUB_TOKEN",
                            "db.password", "x-api-key", "npm_config__auth", "clé.token", "PAT",
                            "PGPASSWORD", "MYSQL_ROOTPASSWORD", "NPMTOKEN"})
        EXPECT_TRUE(isSecretName(QString::fromUtf8(yes))) << yes;
    for (const char* no : {"keyboard", "monkey", "keep", "p", "port", "", "a/token", "token:x",
                           "my token", "user@token", "tokens"})
        EXPECT_FALSE(isSecretName(QString::fromUtf8(no))) << no;
}

TEST(CommandRedaction, TokenShapes) {
    struct Case {
        const char* word;
        bool secret;
    };
    const Case cases[] = {
        {"aB3dE5gH7jK9mN1pQ2sT", true},             // 20 characters, mixed
        {"aB3dE5gH7jK9mN1pQ2s", false},             // 19
        {"aB3dE5gH7jK9m/N1pQ2sT", false},           // a path piece
        {"aB3dE5gH7jK9mN1pQ2sT!", false},           // other punctuation
        {"aB3dE5gH7jK9mN1pQ2sTé", false},           // non-ASCII
        {"aB3dE5gH7jK9mN1pQ2sT-_+=.~", true},       // token punctuation
        {"0123456789abcdef0123456789abcdef", true}, // 32 hex digits
        {"0123456789abcdef0123456789abcde", false}, // 31: judged by the class rules
        {"qwzrtplkjhgfdsamnbvcxzqwe", false},       // one class
        {"abcdefgh123ijklmnop45", false},           // long lower-case run, no upper case
        {"abcdefghX123ijklmnop45", true},           // long run but 3 digits and upper case
        {"aB1aB1aB1aB1aB1aB1aB1", false},           // low entropy
        {"chromium_headless_shell-1169", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(looksLikeSecret(QString::fromUtf8(c.word)), c.secret) << c.word;
}

// Generated command lines carrying secrets of every kind the redaction defines: none of the
// secret values may survive, in the redacted words or in a derived step name.
TEST(CommandRedaction, GeneratedSecretsNeverSurvive) {
    std::mt19937 rng(20240611);
    const auto pick = [&](const QStringList& from) {
        return from[std::uniform_int_distribution<qsizetype>(0, from.size() - 1)(rng)];
    };
    const auto number = [&](int lo, int hi) {
        return std::uniform_int_distribution<int>(lo, hi)(rng);
    };
    const QString alnum = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const auto randomText = [&](const QString& alphabet, int length) {
        QString s;
        for (int i = 0; i < length; ++i)
            s += alphabet[number(0, int(alphabet.size()) - 1)];
        return s;
    };
    // A value: anything without a space that does not start with a dash and is not a scheme.
    const auto value = [&] {
        return randomText(alnum, 1) + randomText(alnum + ":@%+~!/._=,'\"", number(7, 30));
    };
    // A token that meets the token rule: 32+ hex digits, or 20+ distinct characters with upper-
    // and lower-case letters and 3+ digits (so no lower-case run or entropy can save it).
    const auto token = [&] {
        if (number(0, 1) == 0) return randomText("0123456789abcdefABCDEF", number(32, 64));
        QString pool = alnum + "-_.";
        std::shuffle(pool.begin(), pool.end(), rng);
        QString t = randomText("ABCDEFGHJKLMNPQRSTUVWXYZ", 1) +
                    randomText("abcdefghijkmnpqrstuvwxyz", 1) + randomText("0123456789", 3);
        const int length = number(20, 40);
        for (QChar c : pool)
            if (t.size() < length && !t.contains(c)) t += c;
        std::shuffle(t.begin(), t.end(), rng);
        if (t.startsWith(u'-')) t.prepend(u'x');
        return t;
    };
    const QStringList names = {"token",
                               "api-key",
                               "API_KEY",
                               "GITHUB_TOKEN",
                               "db.password",
                               "x-api-key",
                               "Private_Key",
                               "ACCESS-KEY",
                               "passwd",
                               "secret",
                               "AWS_SECRET_ACCESS_KEY",
                               "npm_config__auth",
                               "cookie",
                               "sig"};
    const QStringList fillers = {"node",
                                 "run",
                                 "--verbose",
                                 "-p",
                                 "3000",
                                 "/usr/bin/env",
                                 "worker.js",
                                 "PORT=3000",
                                 "--port=8080",
                                 "build",
                                 "-",
                                 "--",
                                 "https://example.com/a",
                                 "chromium_headless_shell-1169"};

    for (int n = 0; n < 3000; ++n) {
        QStringList parts, secrets;
        for (int i = number(0, 3); i > 0; --i)
            parts << pick(fillers);
        for (int s = number(1, 3); s > 0; --s) {
            const QString v = value();
            const QString name = pick(names);
            switch (number(0, 9)) {
            case 0:
                parts << "--" + name << v;
                secrets << v;
                break;
            case 1:
                parts << "-" + name + "=" + v;
                secrets << v;
                break;
            case 2:
                parts << name + "=" + v;
                secrets << v;
                break;
            case 3: {
                const QString pass = randomText(alnum + ":@%+~!._", number(8, 24));
                const QString user = pick({"me", "me@corp.com", "git", "a.b"});
                parts << "https://" + user + ":" + pass + "@host.example/" + pick(fillers);
                secrets << pass;
                break;
            }
            case 4:
                parts << "Bearer" << v;
                secrets << v;
                break;
            case 5:
                parts << "-H"
                      << "Authorization:" << pick({"Bearer", "Basic", "token"}) << v;
                secrets << v;
                break;
            case 6:
                parts << "Authorization:" + pick({"Bearer", "Digest", ""}) << v;
                secrets << v;
                break;
            case 7:
                parts << "--" + name << "Bearer" << v;
                secrets << v;
                break;
            default: {
                const QString t = token();
                parts << t;
                secrets << t;
            }
            }
            for (int i = number(0, 2); i > 0; --i)
                parts << pick(fillers);
        }
        const QString input = parts.join(u' ');
        const QString output = line(input);
        const QString redacted = redact(parts).join(u' ');
        ProcRecord node;
        node.name = "node";
        node.path = "/usr/bin/node";
        const QString step = BackgroundServices::stepName(node, "node " + input);
        for (const QString& secret : secrets) {
            ASSERT_FALSE(output.contains(secret))
                << input.toStdString() << "\n-> " << output.toStdString();
            ASSERT_FALSE(redacted.contains(secret)) << input.toStdString();
            ASSERT_FALSE(step.contains(secret))
                << input.toStdString() << "\n-> " << step.toStdString();
        }
    }
}
