/*
 * Turns the select parameter into a tree of SelectItem entries with a small recursive-descent
 * parser over a string_view. parseList reads comma-separated items, and parseItem reads one star,
 * column or embed, calling parseList again for an embed's parentheses. identifier reads bare or
 * double-quoted names. The parser only moves position_ forward and skips white space before each
 * token. Every error throws SelectSyntaxError naming the whole text and the position reached.
 */
#include "devstack/gateway/SelectParser.h"

#include <cctype>

namespace velmora::standin {
namespace {

// Limits embed nesting: the top list is depth 0 and each parenthesised list adds one, so eight
// nested embeds pass and a ninth fails.
constexpr int maxDepth = 8;

class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    std::vector<SelectItem> parseAll()
    {
        std::vector<SelectItem> items = parseList(0);
        // Anything left after the last item is an error; for example "id)" stops after id and
        // fails on ")".
        skipSpace();
        if (position_ != text_.size())
            fail("unexpected \"" + std::string(1, text_[position_]) + "\"");
        return items;
    }

private:
    [[noreturn]] void fail(const std::string& what) const
    {
        throw SelectSyntaxError("failed to parse select parameter (" + std::string(text_) + "): " + what +
                                " at position " + std::to_string(position_));
    }

    void skipSpace()
    {
        while (position_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[position_])))
            ++position_;
    }

    bool accept(char c)
    {
        skipSpace();
        if (position_ < text_.size() && text_[position_] == c) {
            ++position_;
            return true;
        }
        return false;
    }

    std::string identifier()
    {
        skipSpace();
        std::string name;
        if (position_ < text_.size() && text_[position_] == '"') {
            ++position_;
            while (true) {
                if (position_ >= text_.size())
                    fail("unterminated quoted name");
                const char c = text_[position_++];
                if (c == '"') {
                    // Inside quotes a doubled quote stands for one quote character, so "a""b"
                    // reads as a"b, while a lone quote ends the name.
                    if (position_ < text_.size() && text_[position_] == '"') {
                        name += '"';
                        ++position_;
                        continue;
                    }
                    break;
                }
                name += c;
            }
        } else {
            while (position_ < text_.size()) {
                // Bytes of 0x80 and above are kept, so UTF-8 names need no quotes.
                const auto c = static_cast<unsigned char>(text_[position_]);
                // Other characters need quotes: they are operators elsewhere in the syntax.
                if (!std::isalnum(c) && c != '_' && c != '$' && c < 0x80)
                    break;
                name += c;
                ++position_;
            }
        }
        if (name.empty())
            fail("expected a name");
        // Names longer than 63 bytes fail, as do quoted names holding NUL.
        if (name.find('\0') != std::string::npos || name.size() > 63)
            fail("invalid name");
        return name;
    }

    std::vector<SelectItem> parseList(int depth)
    {
        if (depth > maxDepth)
            fail("embedding nested too deeply");
        std::vector<SelectItem> items;
        do {
            items.push_back(parseItem(depth));
        } while (accept(','));
        return items;
    }

    SelectItem parseItem(int depth)
    {
        SelectItem item;
        if (accept('*')) {
            item.kind = SelectItem::Kind::Star;
            return item;
        }
        std::string first = identifier();
        // accept skips space before the colon, but a second colon must follow directly, so
        // "a::int" is refused while "a:b" sets alias a for column b.
        if (accept(':')) {
            if (position_ < text_.size() && text_[position_] == ':')
                fail("casts are not supported");
            item.alias = first;
            first = identifier();
        }
        item.name = first;
        if (accept('!'))
            item.hint = identifier();
        if (accept('!'))
            fail("only one hint per embedded resource is supported");
        // Empty parentheses, as in "users()", still give an Embed, with no children.
        if (accept('(')) {
            item.kind = SelectItem::Kind::Embed;
            if (!accept(')')) {
                item.children = parseList(depth + 1);
                if (!accept(')'))
                    fail("expected \")\"");
            }
        } else if (!item.hint.empty()) {
            fail("a hint needs a column list in parentheses");
        }
        // Without an alias, the answer key is the column or table name.
        if (item.alias.empty())
            item.alias = item.name;
        return item;
    }

    std::string_view text_;
    std::size_t position_ = 0;
};

} // namespace

std::vector<SelectItem> parseSelect(std::string_view text)
{
    // Empty or all-white-space text never reaches the parser and selects every column.
    bool blank = true;
    for (const char c : text)
        blank = blank && std::isspace(static_cast<unsigned char>(c));
    if (blank)
        return {SelectItem{SelectItem::Kind::Star, {}, {}, {}, {}}};
    return Parser(text).parseAll();
}

} // namespace velmora::standin
