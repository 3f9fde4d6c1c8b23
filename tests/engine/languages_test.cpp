#include "engine/languages.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace sorv;

TEST(Languages, TableIsWholeAndConsistent)
{
    const QStringList &codes = langCodes();
    ASSERT_EQ(codes.size(), 53);
    EXPECT_EQ(codes.mid(0, 3), (QStringList{"ko", "ja", "en"}));
    EXPECT_EQ(codes.last(), "sw");
    EXPECT_EQ(QSet<QString>(codes.begin(), codes.end()).size(), codes.size()) << "duplicate codes";
    const QSet<QString> scripts = {"hang", "jpan", "hani", "latn", "cyrl", "arab", "hebr", "thai", "deva", "beng",
                                   "gujr", "guru", "taml", "telu", "mlym", "sinh", "mymr", "khmr", "geor", "armn"};
    for (const QString &c : codes) {
        const Lang *l = langByCode(c);
        ASSERT_NE(l, nullptr) << c.toStdString();
        EXPECT_EQ(l->code, c);
        EXPECT_TRUE(scripts.contains(l->script)) << c.toStdString();
        EXPECT_FALSE(l->native.isEmpty() || l->ko.isEmpty() || l->ja.isEmpty() || l->en.isEmpty());
        // Every language's own name is written in its own script (the rows are not shifted).
        EXPECT_TRUE(writtenIn(l->native, c)) << c.toStdString();
    }
    const Lang *km = langByCode("km");
    ASSERT_NE(km, nullptr);
    EXPECT_EQ(km->native, QStringLiteral("ខ្មែរ"));
    EXPECT_EQ(km->ja, QStringLiteral("クメール語"));
    EXPECT_EQ(langByCode("zh-hant")->ko, QStringLiteral("중국어(번체)"));
    EXPECT_EQ(langByCode("uz")->native, QStringLiteral("Oʻzbek"));
    EXPECT_EQ(langByCode("xx"), nullptr);
    EXPECT_EQ(langByCode(""), nullptr);
}

struct ScriptCase {
    const char *name;
    QString text;
    std::optional<QString> script;
};

TEST(Languages, ScriptOfText)
{
    const ScriptCase cases[] = {
        {"kana beats many kanji", QStringLiteral("日本語漢字多数の文章です"), "jpan"},
        {"one kana is enough", QStringLiteral("東京都庁舎ア"), "jpan"},
        {"kanji only", QStringLiteral("東京"), "hani"},
        {"hangul", QStringLiteral("안녕 ㅋㅋ"), "hang"},
        {"tie goes to the earlier script", QStringLiteral("가나ab"), "hang"},
        {"majority wins", QStringLiteral("가abc"), "latn"},
        {"accented latin", QStringLiteral("Ăéỹ"), "latn"},
        {"cyrillic", QStringLiteral("Привет"), "cyrl"},
        {"arabic supplement", QStringLiteral("\u0750\u0751"), "arab"},
        {"hebrew", QStringLiteral("שלום"), "hebr"},
        {"thai", QStringLiteral("สวัสดี"), "thai"},
        {"devanagari", QStringLiteral("नमस्ते"), "deva"},
        {"gurmukhi", QStringLiteral("ਸਤ"), "guru"},
        {"myanmar", QStringLiteral("မြန်မာ"), "mymr"},
        {"khmer", QStringLiteral("ខ្មែរ"), "khmr"},
        {"georgian", QStringLiteral("ქართ"), "geor"},
        {"armenian", QStringLiteral("Հայ"), "armn"},
        {"digits and punctuation", QStringLiteral("123!? ..."), std::nullopt},
        {"emoji", QStringLiteral("😀👍"), std::nullopt},
        {"empty", QString(), std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(scriptOfText(c.text), c.script) << c.name;
}

TEST(Languages, WrittenIn)
{
    struct Case {
        QString text;
        const char *code;
        bool yes;
    } cases[] = {
        {QStringLiteral("東京"), "ja", true},
        {QStringLiteral("東京"), "zh-hans", true},
        {QStringLiteral("東京"), "zh-hant", true},
        {QStringLiteral("ひらがな"), "ja", true},
        {QStringLiteral("ひらがな"), "zh-hans", false},
        {QStringLiteral("안녕"), "ko", true},
        {QStringLiteral("안녕"), "ja", false},
        {QStringLiteral("Zdravo"), "sr", false},
        {QStringLiteral("Здраво"), "sr", true},
        {QStringLiteral("Hello"), "fr", true},
        {QStringLiteral("Hello"), "xx", false},
        {QStringLiteral("123"), "en", false},
        {QStringLiteral("😀"), "ko", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(writtenIn(c.text, c.code), c.yes) << c.text.toStdString() << " in " << c.code;
}
