/*
 * Reads the tables with their columns, the foreign keys and the functions of schema public from
 * the Postgres system catalogs, then answers lookups against that snapshot. load runs three
 * queries and fills a name-keyed map of tables, a list of foreign keys and a multimap of functions
 * that keeps overloads side by side. Schema changes after load are not seen.
 */
#include "devstack/gateway/Catalog.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace velmora::standin {
namespace {

std::vector<std::string> textArray(const std::string& json)
{
    std::vector<std::string> items;
    // Parsing runs without exceptions: invalid JSON or a non-array yields an empty list, and
    // non-string items become empty strings so positions stay aligned with the other arrays.
    const auto parsed = nlohmann::json::parse(json, nullptr, false);
    if (parsed.is_array()) {
        for (const auto& item : parsed)
            items.push_back(item.is_string() ? item.get<std::string>() : std::string());
    }
    return items;
}

} // namespace

bool TableInfo::hasColumn(const std::string& column) const
{
    return std::find(columns.begin(), columns.end(), column) != columns.end();
}

Catalog Catalog::load(PgConnection& connection)
{
    Catalog catalog;
    // attnum > 0 leaves out system columns; the relkinds cover tables, views, materialized views,
    // partitioned and foreign tables; ordering by attnum keeps columns in table order.
    const PgResult columns =
        connection.exec("select c.relname, a.attname from pg_class c "
                        "join pg_namespace n on n.oid = c.relnamespace "
                        "join pg_attribute a on a.attrelid = c.oid and a.attnum > 0 and not a.attisdropped "
                        "where n.nspname = 'public' and c.relkind in ('r', 'v', 'm', 'p', 'f') "
                        "order by c.relname, a.attnum");
    for (int row = 0; row < columns.rows(); ++row) {
        // operator[] creates the entry on a table's first column.
        auto& table = catalog.tables_[columns.text(row, 0)];
        table.name = columns.text(row, 0);
        table.columns.push_back(columns.text(row, 1));
    }

    // with ordinality keeps key columns in constraint order, so columns[i] refers to
    // referencedColumns[i] in a composite key.
    const PgResult keys = connection.exec(
        "select con.conname, src.relname, dst.relname, "
        "array_to_json(array(select a.attname from unnest(con.conkey) with ordinality k(num, ord) "
        "  join pg_attribute a on a.attrelid = con.conrelid and a.attnum = k.num order by k.ord))::text, "
        "array_to_json(array(select a.attname from unnest(con.confkey) with ordinality k(num, ord) "
        "  join pg_attribute a on a.attrelid = con.confrelid and a.attnum = k.num order by k.ord))::text "
        "from pg_constraint con "
        "join pg_class src on src.oid = con.conrelid join pg_namespace sn on sn.oid = src.relnamespace "
        "join pg_class dst on dst.oid = con.confrelid join pg_namespace dn on dn.oid = dst.relnamespace "
        "where con.contype = 'f' and sn.nspname = 'public' and dn.nspname = 'public'");
    for (int row = 0; row < keys.rows(); ++row) {
        // The query returns the source table, then the target table, so its columns are taken out
        // of order to fit the struct: name, table, columns, referencedTable, referencedColumns.
        catalog.foreignKeys_.push_back({keys.text(row, 0), keys.text(row, 1), textArray(keys.text(row, 3)),
                                        keys.text(row, 2), textArray(keys.text(row, 4))});
    }

    // proargtypes lists only input types; null name and mode arrays are replaced by the texts []
    // and null.
    const PgResult functions =
        connection.exec("select p.proname, p.proretset, p.prorettype::int, p.pronargdefaults, "
                        "coalesce(array_to_json(p.proargnames)::text, '[]'), "
                        "array_to_json(p.proargtypes::oid[]::int8[])::text, "
                        "coalesce(array_to_json(p.proargmodes)::text, 'null') "
                        "from pg_proc p join pg_namespace n on n.oid = p.pronamespace "
                        "where n.nspname = 'public' and p.prokind = 'f'");
    for (int row = 0; row < functions.rows(); ++row) {
        FunctionInfo function;
        function.name = functions.text(row, 0);
        function.returnsSet = functions.text(row, 1) == "t";
        function.returnType = static_cast<Oid>(std::stoul(functions.text(row, 2)));
        function.defaultCount = std::stoi(functions.text(row, 3));
        const std::vector<std::string> names = textArray(functions.text(row, 4));
        const auto types = nlohmann::json::parse(functions.text(row, 5));
        const auto modes = nlohmann::json::parse(functions.text(row, 6));
        // proargnames covers every argument when modes are present, only the inputs otherwise.
        std::size_t input = 0;
        bool named = true;
        // A null mode array means every argument is an input, so the loop also walks the types.
        // Example: modes [i,o,i], names [a,r,b] and types [int4,text] give a:int4 and b:text,
        // skipping the output r.
        for (std::size_t i = 0; i < names.size() || (modes.is_null() && i < types.size()); ++i) {
            const std::string mode = modes.is_array() && i < modes.size() ? modes[i].get<std::string>() : "i";
            if (mode != "i" && mode != "b" && mode != "v")
                continue;
            if (input >= types.size())
                break;
            const std::string name = i < names.size() ? names[i] : std::string();
            named = named && !name.empty();
            function.arguments.push_back({name, types[input++].get<Oid>()});
        }
        // Functions with any unnamed input are left out, since calls match by argument name; a
        // function with no arguments is kept.
        if (named)
            catalog.functions_.emplace(function.name, std::move(function));
    }
    return catalog;
}

const TableInfo* Catalog::table(const std::string& name) const
{
    const auto it = tables_.find(name);
    return it == tables_.end() ? nullptr : &it->second;
}

const ForeignKeyInfo* Catalog::foreignKey(const std::string& name, const std::string& tableA,
                                          const std::string& tableB) const
{
    // Matching by name alone is not enough, so the pair of tables is checked too; the first match
    // in load order is returned.
    for (const auto& key : foreignKeys_) {
        if (key.name != name)
            continue;
        if ((key.table == tableA && key.referencedTable == tableB) ||
            (key.table == tableB && key.referencedTable == tableA))
            return &key;
    }
    return nullptr;
}

std::vector<const ForeignKeyInfo*> Catalog::foreignKeys(const std::string& tableA,
                                                        const std::string& tableB) const
{
    std::vector<const ForeignKeyInfo*> found;
    for (const auto& key : foreignKeys_) {
        if ((key.table == tableA && key.referencedTable == tableB) ||
            (key.table == tableB && key.referencedTable == tableA))
            found.push_back(&key);
    }
    return found;
}

const FunctionInfo* Catalog::function(const std::string& name,
                                      const std::set<std::string>& argumentNames) const
{
    // Overloads are tried in insertion order and the first that fits wins.
    const auto [first, last] = functions_.equal_range(name);
    for (auto it = first; it != last; ++it) {
        const FunctionInfo& function = it->second;
        std::size_t matched = 0;
        bool fits = true;
        for (std::size_t i = 0; i < function.arguments.size(); ++i) {
            const bool given = argumentNames.count(function.arguments[i].name) > 0;
            // Example: three arguments with defaultCount 1 make the first two required and the
            // third optional; {a,b} fits, {a} does not, and {a,b,z} fails the count check because
            // z matches nothing.
            const bool required =
                static_cast<int>(i) < static_cast<int>(function.arguments.size()) - function.defaultCount;
            if (given)
                ++matched;
            else if (required)
                fits = false;
        }
        if (fits && matched == argumentNames.size())
            return &function;
    }
    return nullptr;
}

} // namespace velmora::standin
