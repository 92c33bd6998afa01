/*
 * Maps resource type ids and language ids to display text through two fixed tables, each searched
 * linearly. StandardTypeName gives only the symbolic name, TypeLabel adds the Chinese word or
 * falls back to "#N", and LanguageLabel always starts with four hex digits and adds a name when
 * the table has one.
 */
#include "core/resources/ResourceNames.h"

#include "core/image/TextFormat.h"

namespace vantle {

namespace {

struct TypeName {
    uint32_t id;
    const char* name;
    const char* word;
};

constexpr TypeName kTypes[] = {
    {1, "RT_CURSOR", "光标"},         {2, "RT_BITMAP", "位图"},          {3, "RT_ICON", "图标"},
    {4, "RT_MENU", "菜单"},           {5, "RT_DIALOG", "对话框"},        {6, "RT_STRING", "字符串表"},
    {7, "RT_FONTDIR", "字体目录"},    {8, "RT_FONT", "字体"},            {9, "RT_ACCELERATOR", "快捷键"},
    {10, "RT_RCDATA", "原始数据"},    {11, "RT_MESSAGETABLE", "消息表"}, {12, "RT_GROUP_CURSOR", "光标组"},
    {14, "RT_GROUP_ICON", "图标组"},  {16, "RT_VERSION", "版本信息"},    {17, "RT_DLGINCLUDE", "对话框包含"},
    {19, "RT_PLUGPLAY", "即插即用"},  {20, "RT_VXD", "VXD"},             {21, "RT_ANICURSOR", "动画光标"},
    {22, "RT_ANIICON", "动画图标"},   {23, "RT_HTML", "HTML"},           {24, "RT_MANIFEST", "清单"},
};

struct LanguageName {
    uint32_t lcid;
    const char* name;
};

constexpr LanguageName kLanguages[] = {
    {0x0000, "中性"},           {0x0400, "用户默认"},         {0x0800, "系统默认"},
    {0x0404, "中文(繁体)"},     {0x0407, "Deutsch"},          {0x0409, "English (US)"},
    {0x040C, "Français"},       {0x0410, "Italiano"},         {0x0411, "日本語"},
    {0x0412, "한국어"},         {0x0416, "Português (Brasil)"}, {0x0419, "Русский"},
    {0x0804, "中文(简体)"},     {0x0809, "English (UK)"},     {0x0C04, "中文(香港)"},
    {0x0C0A, "Español"},        {0x1004, "中文(新加坡)"},     {0x1404, "中文(澳门)"},
};

}  // namespace

// nullptr for any id not in the table, which Matches checks before comparing.
const char* StandardTypeName(uint32_t id) {
    for (const TypeName& t : kTypes)
        if (t.id == id) return t.name;
    return nullptr;
}

std::string TypeLabel(uint32_t id) {
    for (const TypeName& t : kTypes)
        if (t.id == id) return std::string(t.name) + " " + t.word;
    // Ids missing from the table, such as 13 or 15, give "#13" and "#15".
    return Format("#%u", id);
}

std::string LanguageLabel(uint32_t lcid) {
    // Upper-case and zero-padded: 0x0409 gives "0409 English (US)", 0x0001 just "0001".
    std::string label = Format("%04X", lcid);
    for (const LanguageName& l : kLanguages)
        if (l.lcid == lcid) return label + " " + l.name;
    return label;
}

}  // namespace vantle
