// The one Unicode text helper: decoding, lower case, word characters, white space
// and splitting, on UTF-8 text. Every rule of the program that depends on what a
// letter or a space is goes through here, so "Écrire" and "日本語" behave like
// "write".
//
// Invalid byte sequences never stop anything: each byte that does not begin a
// well-formed sequence reads as U+FFFD, and every function that builds new text
// writes well-formed UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hushden::utf8 {

constexpr char32_t REPLACEMENT = 0xFFFD;

// Code points of a text (invalid bytes as U+FFFD, one each), and back.
std::u32string decode(std::string_view text);
std::string encode(std::u32string_view points);
// UTF-16 little-endian bytes (no byte-order mark), and back; absent when the bytes are
// of odd length or hold a broken surrogate pair.
std::string to_utf16le(std::string_view text);
std::optional<std::string> from_utf16le(std::string_view bytes);
void append(std::string& out, char32_t point);
// The text as well-formed UTF-8 (unchanged when it already is).
std::string valid(std::string_view text);
bool is_valid(std::string_view text);
// The number of code points.
size_t length(std::string_view text);

// One character's simple lower case (one to one). Only for comparing a text,
// character by character, with words that are already lower case (where positions
// must stay put); texts are lowered whole with lower() below.
char32_t lower(char32_t c);
// Full Unicode lower case of a text: one character may become two ("İ" becomes
// "i" and a combining dot), and a capital sigma at the end of a word becomes the
// final sigma ("ΝΟΜΟΣ" gives "νομος"), so the result may be longer than the text.
std::string lower(std::string_view text);
std::u32string lower(std::u32string_view text);
// Every small sigma that ends a word written as the final sigma ("νομοσ" gives
// "νομος"), as lower() writes it: for keys that must not depend on whether a
// word was typed in capitals or lowered one character at a time.
std::u32string final_sigmas(std::u32string text);

// White space: the separators, tab, line ends and the other control spaces.
bool is_space(char32_t c);
// Whether every byte of the text is ASCII (such text needs no decoding).
bool is_ascii(std::string_view text);
// A word character: a letter, a combining mark, a number, or the underscore. Marks
// that only choose how the character before them looks (variation selectors such
// as the emoji selector U+FE0F, the grapheme joiner) are not.
bool is_word(char32_t c);
// A decimal digit of any script, and its value (0-9; -1 for a non-digit).
bool is_digit(char32_t c);
int digit_value(char32_t c);

// White space trimmed from one or both ends.
std::u32string_view trim(std::u32string_view s);
std::u32string_view trim_left(std::u32string_view s);
std::u32string_view trim_right(std::u32string_view s);
std::string trim(std::string_view text);
// Every run of white space made one space, both ends trimmed.
std::u32string collapse_spaces(std::u32string_view s);
std::string collapse_spaces(std::string_view text);
// The text split at runs of white space (no empty parts).
std::vector<std::string> split(std::string_view text);
// The runs of word characters.
std::vector<std::string> words(std::string_view text);

// True when phrase occurs in text with no word character right before or right
// after it ("read" in "read the paper", not in "reading" or "bread"). An empty
// phrase occurs nowhere.
bool contains_whole(std::u32string_view text, std::u32string_view phrase);
bool contains_whole(std::string_view text, std::string_view phrase);

bool starts_with(std::u32string_view s, std::u32string_view prefix);
bool ends_with(std::u32string_view s, std::u32string_view suffix);

}  // namespace hushden::utf8
