// The shape of every text catalogue: per language, a table of the texts
// that language has, each under its id. A text a table lacks is taken
// from English, so that a language can follow a new text later.
#pragma once

struct TextEntry {
    int id;
    const char* text;  // in the language's ANSI code page
};

struct TextTable {
    const TextEntry* entries;
    int count;
};

// The text under id, or null when the table has none.
inline const char* FindText(const TextTable& table, int id)
{
    for (int i = 0; i < table.count; ++i)
        if (table.entries[i].id == id)
            return table.entries[i].text;
    return nullptr;
}

#define KY_TEXT_TABLE(name, entries) \
    extern const TextTable name;     \
    const TextTable name = {entries, static_cast<int>(sizeof entries / sizeof entries[0])}
