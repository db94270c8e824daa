-- PostgreSQL helper functions
-- Each one has a twin of the same name and result registered on every
-- SQLite connection by the C++ layer.

-- str(x [, len [, decimals]]): x rounded half away from zero to decimals
-- places, right-justified in len characters, or len asterisks when it does
-- not fit. NULL gives NULL. ("dec" is a keyword here, hence "decimals".)
CREATE OR REPLACE FUNCTION str(x numeric, len integer DEFAULT 10, decimals integer DEFAULT 0)
RETURNS varchar LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN x IS NULL THEN NULL
              WHEN length(CAST(round(x, decimals) AS varchar)) > len THEN repeat('*', len)
              ELSE lpad(CAST(round(x, decimals) AS varchar), len) END $$;

CREATE OR REPLACE FUNCTION str(x double precision, len integer DEFAULT 10, decimals integer DEFAULT 0)
RETURNS varchar LANGUAGE sql IMMUTABLE AS $$ SELECT str(CAST(x AS numeric), len, decimals) $$;

-- The session's locale id (2052 zh-CN, 1028 zh-TW, 1033 en-US), set per connection by
-- db::setSessionLocaleId; 2052 when never set. Parallel safe: workers start with the leader's
-- settings, so they read the same value (declared unsafe, it kept every statement naming it
-- from reading in parallel).
CREATE OR REPLACE FUNCTION UDF_GetLocaleID()
RETURNS integer LANGUAGE sql STABLE PARALLEL SAFE AS $$
  SELECT COALESCE(CAST(NULLIF(current_setting('costing.localeid', true), '') AS integer), 2052) $$;

-- newid(): a new GUID as upper-case text with hyphens (VARCHAR(36) columns default to it).
CREATE OR REPLACE FUNCTION newid()
RETURNS varchar LANGUAGE sql VOLATILE AS $$ SELECT upper(CAST(gen_random_uuid() AS varchar)) $$;

-- Qv_fn_GetDifCost(kind, side, edition, difFlag, planned, actual): one side of the price
-- difference of a planned- or retail-priced row, d = actual - planned rounded to 2 places.
-- Edition 1 (commercial): credit -d. Edition 0 with difFlag 0: debit d. Edition 0 with
-- difFlag 1: debit d when d >= 0, else credit -d. The other side NULL, so that
-- planned + debit - credit = actual. side 0 asks for the debit, 1 for the credit.
CREATE OR REPLACE FUNCTION Qv_fn_GetDifCost(kind integer, side integer, edition integer, difflag integer,
                                            planned numeric, actual numeric)
RETURNS numeric LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE
    WHEN edition = 1 THEN CASE WHEN side = 1 THEN -round(COALESCE(actual, 0) - COALESCE(planned, 0), 2) END
    WHEN difflag = 1 AND round(COALESCE(actual, 0) - COALESCE(planned, 0), 2) < 0
      THEN CASE WHEN side = 1 THEN -round(COALESCE(actual, 0) - COALESCE(planned, 0), 2) END
    ELSE CASE WHEN side = 0 THEN round(COALESCE(actual, 0) - COALESCE(planned, 0), 2) END
  END $$;

-- KjF_GetCurPeriod(): the cost-accounting current period as "YYYYMM": the row of Kj_CurPeriod
-- when there is one, else the costing module's: the first month not closed of the earliest
-- Dz_mend year that has one (a next year's calendar, opened early, is not current yet), month 12
-- of the last year when every month is closed. Twin of the SQLite function in SqlHelpers.cpp. plpgsql, whose body
-- is checked when it runs: a database migrated to an older version has no Kj_CurPeriod yet.
CREATE OR REPLACE FUNCTION KjF_GetCurPeriod()
RETURNS varchar LANGUAGE plpgsql STABLE AS $$
BEGIN
  RETURN (SELECT COALESCE((SELECT min(cPeriod) FROM Kj_CurPeriod),
                  (SELECT CAST(d.iYear AS varchar) || lpad(CAST(min(d.iPeriod) AS varchar), 2, '0') FROM Dz_mend d
                    WHERE d.iPeriod BETWEEN 1 AND 12 AND COALESCE(d.bFlag_Qv, 0) = 0
                    GROUP BY d.iYear ORDER BY d.iYear LIMIT 1),
                  CAST(COALESCE((SELECT max(iYear) FROM Dz_mend), 0) AS varchar) || '12'));
END $$;
