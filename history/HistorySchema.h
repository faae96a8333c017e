#pragma once

#include <QString>

class QSqlDatabase;

namespace dorvane::history {

// The schema's version this program writes; a database of a newer one is left alone.
int LatestSchemaVersion();

// The version of the schema in the database: 0 for one without the history tables, -1 (and the
// error) when it cannot be read.
int SchemaVersion(QSqlDatabase& db, QString& error);

// Brings the database from its version up to `target` (at most the latest) in one
// transaction, step by step; a database newer than this program is refused unaltered.
bool UpgradeSchema(QSqlDatabase& db, int target, QString& error);

}  // namespace dorvane::history
