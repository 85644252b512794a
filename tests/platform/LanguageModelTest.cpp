// The language-model facility: this system's backend never answers, and the shape check of a
// generated record.

#include "platform/LanguageModel.h"
#include "platform/linux/LinuxLanguageModel.h"

#include <gtest/gtest.h>
#include <QJsonDocument>

using platform::LanguageModel;

// The test runs on Linux, so current() must give back the Linux backend, and with no model there
// respond() must yield nothing even though the cancel flag is never set.
TEST(LanguageModelTest, ThisSystemHasNoModel) {
    LanguageModel& model = LanguageModel::current();
    EXPECT_NE(dynamic_cast<platform::LinuxLanguageModel*>(&model), nullptr);
    EXPECT_FALSE(model.supported());
    EXPECT_NE(model.availability(), LanguageModel::Availability::available);
    std::atomic<bool> cancelled{false};
    EXPECT_FALSE(model.respond({QStringLiteral("i"), QStringLiteral("p"), {}, true}, cancelled));
}

TEST(LanguageModelTest, RecordsAreCheckedAgainstTheirShape) {
    using Kind = LanguageModel::Property::Kind;
    // Three properties: required text, text that may be left out or set to null, and a required
    // Boolean.
    const LanguageModel::Schema schema{{{QStringLiteral("what"), Kind::text, {}},
                                        {QStringLiteral("culprit"), Kind::optionalText, {}},
                                        {QStringLiteral("sure"), Kind::flag, {}}}};
    struct Case {
        const char* json;
        bool conforms;
    } cases[] = {
        {R"({"what":"a","sure":true})", true},
        {R"({"what":"a","culprit":"node","sure":false})", true},
        {R"({"what":"a","culprit":null,"sure":false})", true},
        {R"({"what":"","sure":false,"extra":1})", true},
        {R"({"sure":true})", false},
        {R"({"what":3,"sure":true})", false},
        {R"({"what":"a","sure":"yes"})", false},
        {R"({"what":"a","culprit":7,"sure":true})", false},
    };
    // Taken together, the cases show that unknown keys and empty text are accepted, while a
    // missing required property or a value of the wrong JSON type makes the record fail.
    // SCOPED_TRACE tags any failure with its case's JSON.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // Each literal parses as a JSON object, so object() is the record itself.
        const QJsonObject record = QJsonDocument::fromJson(c.json).object();
        EXPECT_EQ(schema.conforms(record), c.conforms);
    }
}
