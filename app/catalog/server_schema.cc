#include "app/catalog/server_schema.h"

namespace mvra::app {
namespace {

// Version 1: the version table, the offices (role -> office, filled by the
// database owner), the records and their findings as each office pushed
// them, the two group roles and row-level security. An office's role
// (a member of mvra_office) sees and writes only the rows of the office
// mvra.offices maps it to; a head-office role (a member of mvra_head)
// reads every row and writes none.
constexpr const char* kVersion1 = R"sql(
CREATE SCHEMA IF NOT EXISTS mvra;
CREATE TABLE mvra.schema_version (version integer NOT NULL);
CREATE TABLE mvra.offices (
  office text PRIMARY KEY CHECK (office <> ''),
  role name NOT NULL UNIQUE
);
CREATE TABLE mvra.records (
  office text NOT NULL,
  key text NOT NULL,
  revision bigint NOT NULL,
  deleted boolean NOT NULL DEFAULT false,
  content jsonb,
  pushed timestamptz NOT NULL DEFAULT now(),
  PRIMARY KEY (office, key)
);
CREATE TABLE mvra.findings (
  office text NOT NULL,
  key text NOT NULL,
  revision bigint NOT NULL,
  deleted boolean NOT NULL DEFAULT false,
  content jsonb,
  pushed timestamptz NOT NULL DEFAULT now(),
  PRIMARY KEY (office, key)
);
DO $$
BEGIN
  IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'mvra_office') THEN
    CREATE ROLE mvra_office NOLOGIN;
  END IF;
  IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'mvra_head') THEN
    CREATE ROLE mvra_head NOLOGIN;
  END IF;
END
$$;
GRANT USAGE ON SCHEMA mvra TO mvra_office, mvra_head;
GRANT SELECT ON mvra.schema_version, mvra.offices TO mvra_office, mvra_head;
GRANT SELECT, INSERT, UPDATE, DELETE ON mvra.records, mvra.findings TO mvra_office;
GRANT SELECT ON mvra.records, mvra.findings TO mvra_head;
ALTER TABLE mvra.records ENABLE ROW LEVEL SECURITY;
ALTER TABLE mvra.findings ENABLE ROW LEVEL SECURITY;
CREATE POLICY own_office ON mvra.records TO mvra_office
  USING (office IN (SELECT o.office FROM mvra.offices o WHERE o.role = current_user))
  WITH CHECK (office IN (SELECT o.office FROM mvra.offices o WHERE o.role = current_user));
CREATE POLICY own_office ON mvra.findings TO mvra_office
  USING (office IN (SELECT o.office FROM mvra.offices o WHERE o.role = current_user))
  WITH CHECK (office IN (SELECT o.office FROM mvra.offices o WHERE o.role = current_user));
CREATE POLICY head_office ON mvra.records FOR SELECT TO mvra_head USING (true);
CREATE POLICY head_office ON mvra.findings FOR SELECT TO mvra_head USING (true);
CREATE FUNCTION mvra.add_office(p_office text, p_role text) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
  INSERT INTO mvra.offices (office, role) VALUES (p_office, p_role)
    ON CONFLICT (office) DO UPDATE SET role = excluded.role;
  EXECUTE format('GRANT mvra_office TO %I', p_role);
END
$$;
REVOKE ALL ON FUNCTION mvra.add_office(text, text) FROM PUBLIC;
INSERT INTO mvra.schema_version (version) VALUES (1);
)sql";

// Version 2: the driving per calendar day of each record, as its own
// rows, so that head office sums a day's driving across the fleet without
// reading the records' content.
constexpr const char* kVersion2 = R"sql(
CREATE TABLE mvra.days (
  office text NOT NULL,
  key text NOT NULL,
  revision bigint NOT NULL,
  deleted boolean NOT NULL DEFAULT false,
  content jsonb,
  pushed timestamptz NOT NULL DEFAULT now(),
  PRIMARY KEY (office, key)
);
GRANT SELECT, INSERT, UPDATE, DELETE ON mvra.days TO mvra_office;
GRANT SELECT ON mvra.days TO mvra_head;
ALTER TABLE mvra.days ENABLE ROW LEVEL SECURITY;
CREATE POLICY own_office ON mvra.days TO mvra_office
  USING (office IN (SELECT o.office FROM mvra.offices o WHERE o.role = current_user))
  WITH CHECK (office IN (SELECT o.office FROM mvra.offices o WHERE o.role = current_user));
CREATE POLICY head_office ON mvra.days FOR SELECT TO mvra_head USING (true);
UPDATE mvra.schema_version SET version = 2;
)sql";

constexpr const char* kSteps[] = {kVersion1, kVersion2};
static_assert(sizeof kSteps / sizeof kSteps[0] == kServerSchemaVersion,
              "one step per schema version");

}  // namespace

std::span<const char* const> ServerSchemaSteps() { return kSteps; }

}  // namespace mvra::app
