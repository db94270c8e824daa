-- The goods-shipped openings' fetch and deletion: the accounter marks of the dispatch and invoice
-- heads, the user-defined items the fetch copies from dispatches, and the element items of the
-- default cost version's standard prices (one row per non-material element and configured part).

ALTER TABLE DispatchList ADD COLUMN IF NOT EXISTS cAccounter VARCHAR(60);
ALTER TABLE SaleBillVouch ADD COLUMN IF NOT EXISTS cAccounter VARCHAR(60);
ALTER TABLE DispatchList ADD COLUMN IF NOT EXISTS cDefine1 VARCHAR(120);
ALTER TABLE DispatchList ADD COLUMN IF NOT EXISTS cDefine2 VARCHAR(120);
ALTER TABLE DispatchList ADD COLUMN IF NOT EXISTS cDefine3 VARCHAR(120);
ALTER TABLE DispatchList ADD COLUMN IF NOT EXISTS cDefine4 DATE;
ALTER TABLE DispatchList ADD COLUMN IF NOT EXISTS cDefine5 INTEGER;
ALTER TABLE DispatchList ADD COLUMN IF NOT EXISTS cDefine6 DATE;
ALTER TABLE DispatchList ADD COLUMN IF NOT EXISTS cDefine7 DOUBLE PRECISION;
ALTER TABLE DispatchList ADD COLUMN IF NOT EXISTS cDefine8 VARCHAR(120);
ALTER TABLE DispatchList ADD COLUMN IF NOT EXISTS cDefine9 VARCHAR(120);
ALTER TABLE DispatchList ADD COLUMN IF NOT EXISTS cDefine10 VARCHAR(120);
ALTER TABLE DispatchList ADD COLUMN IF NOT EXISTS cDefine11 VARCHAR(120);
ALTER TABLE DispatchList ADD COLUMN IF NOT EXISTS cDefine12 VARCHAR(120);
ALTER TABLE DispatchList ADD COLUMN IF NOT EXISTS cDefine13 VARCHAR(120);
ALTER TABLE DispatchList ADD COLUMN IF NOT EXISTS cDefine14 VARCHAR(120);
ALTER TABLE DispatchList ADD COLUMN IF NOT EXISTS cDefine15 INTEGER;
ALTER TABLE DispatchList ADD COLUMN IF NOT EXISTS cDefine16 DOUBLE PRECISION;
ALTER TABLE DispatchLists ADD COLUMN IF NOT EXISTS cDefine22 VARCHAR(120);
ALTER TABLE DispatchLists ADD COLUMN IF NOT EXISTS cDefine23 VARCHAR(120);
ALTER TABLE DispatchLists ADD COLUMN IF NOT EXISTS cDefine24 VARCHAR(120);
ALTER TABLE DispatchLists ADD COLUMN IF NOT EXISTS cDefine25 VARCHAR(120);
ALTER TABLE DispatchLists ADD COLUMN IF NOT EXISTS cDefine26 DOUBLE PRECISION;
ALTER TABLE DispatchLists ADD COLUMN IF NOT EXISTS cDefine27 DOUBLE PRECISION;
ALTER TABLE DispatchLists ADD COLUMN IF NOT EXISTS cDefine28 VARCHAR(120);
ALTER TABLE DispatchLists ADD COLUMN IF NOT EXISTS cDefine29 VARCHAR(120);
ALTER TABLE DispatchLists ADD COLUMN IF NOT EXISTS cDefine30 VARCHAR(120);
ALTER TABLE DispatchLists ADD COLUMN IF NOT EXISTS cDefine31 VARCHAR(120);
ALTER TABLE DispatchLists ADD COLUMN IF NOT EXISTS cDefine32 VARCHAR(120);
ALTER TABLE DispatchLists ADD COLUMN IF NOT EXISTS cDefine33 VARCHAR(120);
ALTER TABLE DispatchLists ADD COLUMN IF NOT EXISTS cDefine34 INTEGER;
ALTER TABLE DispatchLists ADD COLUMN IF NOT EXISTS cDefine35 INTEGER;
ALTER TABLE DispatchLists ADD COLUMN IF NOT EXISTS cDefine36 DATE;
ALTER TABLE DispatchLists ADD COLUMN IF NOT EXISTS cDefine37 DATE;

CREATE VIEW v_Co_InvStdPrceItems AS
SELECT bp.InvCode AS cInvCode, bp.Free1 AS Free1, bp.Free2 AS Free2, bp.Free3 AS Free3, bp.Free4 AS Free4, bp.Free5 AS Free5, bp.Free6 AS Free6, bp.Free7 AS Free7, bp.Free8 AS Free8, bp.Free9 AS Free9, bp.Free10 AS Free10, '人工费用' AS cMemo, sp.fLaborStdCost AS iSTandCost
  FROM bas_part bp INNER JOIN bw_CO_InvStdPrice sp ON sp.iPartId = bp.PartId
  INNER JOIN bw_CO_CoVersion v ON v.CoVersion = sp.CoVersion AND COALESCE(v.DefaultVer, 0) = 1
UNION ALL
SELECT bp.InvCode AS cInvCode, bp.Free1 AS Free1, bp.Free2 AS Free2, bp.Free3 AS Free3, bp.Free4 AS Free4, bp.Free5 AS Free5, bp.Free6 AS Free6, bp.Free7 AS Free7, bp.Free8 AS Free8, bp.Free9 AS Free9, bp.Free10 AS Free10, '固定制造费用' AS cMemo, sp.fManuFixCost AS iSTandCost
  FROM bas_part bp INNER JOIN bw_CO_InvStdPrice sp ON sp.iPartId = bp.PartId
  INNER JOIN bw_CO_CoVersion v ON v.CoVersion = sp.CoVersion AND COALESCE(v.DefaultVer, 0) = 1
UNION ALL
SELECT bp.InvCode AS cInvCode, bp.Free1 AS Free1, bp.Free2 AS Free2, bp.Free3 AS Free3, bp.Free4 AS Free4, bp.Free5 AS Free5, bp.Free6 AS Free6, bp.Free7 AS Free7, bp.Free8 AS Free8, bp.Free9 AS Free9, bp.Free10 AS Free10, '变动制造费用' AS cMemo, sp.fManuVarCost AS iSTandCost
  FROM bas_part bp INNER JOIN bw_CO_InvStdPrice sp ON sp.iPartId = bp.PartId
  INNER JOIN bw_CO_CoVersion v ON v.CoVersion = sp.CoVersion AND COALESCE(v.DefaultVer, 0) = 1
UNION ALL
SELECT bp.InvCode AS cInvCode, bp.Free1 AS Free1, bp.Free2 AS Free2, bp.Free3 AS Free3, bp.Free4 AS Free4, bp.Free5 AS Free5, bp.Free6 AS Free6, bp.Free7 AS Free7, bp.Free8 AS Free8, bp.Free9 AS Free9, bp.Free10 AS Free10, '委外加工费用' AS cMemo, sp.fOmCost AS iSTandCost
  FROM bas_part bp INNER JOIN bw_CO_InvStdPrice sp ON sp.iPartId = bp.PartId
  INNER JOIN bw_CO_CoVersion v ON v.CoVersion = sp.CoVersion AND COALESCE(v.DefaultVer, 0) = 1;
