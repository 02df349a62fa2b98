#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::standin {

// One entry of a column list: "*", a column ("alias:column"), or an embedded resource
// ("alias:Table!constraint(entries...)").
struct SelectItem {
    enum class Kind { Star, Column, Embed };
    Kind kind = Kind::Column;
    std::string alias; // the key in the answer; the column or table name when none is given
    std::string name;  // column or related table
    std::string hint;  // foreign-key constraint to follow (embeds)
    std::vector<SelectItem> children;
};

struct SelectSyntaxError : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};

// Parses the value of the select parameter; an empty value selects every column. White space outside
// double quotes is ignored. Throws SelectSyntaxError.
std::vector<SelectItem> parseSelect(std::string_view text);

} // namespace velmora::standin
