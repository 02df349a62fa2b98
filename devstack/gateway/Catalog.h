#pragma once

#include "devstack/gateway/Database.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace velmora::standin {

struct TableInfo {
    std::string name;
    std::vector<std::string> columns; // in table order
    bool hasColumn(const std::string& column) const;
};

struct ForeignKeyInfo {
    std::string name;
    std::string table;
    std::vector<std::string> columns;
    std::string referencedTable;
    std::vector<std::string> referencedColumns;
};

struct FunctionArgument {
    std::string name;
    Oid type = 0;
};

struct FunctionInfo {
    std::string name;
    std::vector<FunctionArgument> arguments; // input arguments in order
    int defaultCount = 0;                    // the last defaultCount arguments may be left out
    bool returnsSet = false;
    Oid returnType = 0;
};

// What the REST interface may touch in schema public, read once from the system catalogs.
class Catalog {
public:
    static Catalog load(PgConnection& connection);

    const TableInfo* table(const std::string& name) const;
    // The foreign key of that name between the two tables, in either direction.
    const ForeignKeyInfo* foreignKey(const std::string& name, const std::string& tableA,
                                     const std::string& tableB) const;
    // The foreign keys between the two tables, in either direction (for embeds without a hint).
    std::vector<const ForeignKeyInfo*> foreignKeys(const std::string& tableA,
                                                   const std::string& tableB) const;
    // The function of that name that takes exactly these named arguments (those with defaults may be left
    // out).
    const FunctionInfo* function(const std::string& name, const std::set<std::string>& argumentNames) const;

private:
    std::map<std::string, TableInfo> tables_;
    std::vector<ForeignKeyInfo> foreignKeys_;
    std::multimap<std::string, FunctionInfo> functions_;
};

} // namespace velmora::standin
