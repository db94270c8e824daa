-- What the itemized adjustment's cells are checked against and picked from: the inventories the
-- voucher offers, the cost items of a line kept per session, and manufacturing orders.

-- The cost items and item details that apply to one line, one set of rows per session key.
CREATE TABLE IF NOT EXISTS Qv_FxRefTemp (
    AutoID      {{IDENTITY}},
    cFxID       INTEGER,
    cFxDID      INTEGER,
    cFxDName    VARCHAR(255),
    cFxDCode    VARCHAR(60),
    cFxCode     VARCHAR(30),
    cFxName     VARCHAR(60),
    cInvCode    VARCHAR(60),
    cFree1 VARCHAR(120), cFree2 VARCHAR(120), cFree3 VARCHAR(120), cFree4 VARCHAR(120), cFree5 VARCHAR(120),
    cFree6 VARCHAR(120), cFree7 VARCHAR(120), cFree8 VARCHAR(120), cFree9 VARCHAR(120), cFree10 VARCHAR(120),
    iPeriod     VARCHAR(10),
    cSpid       VARCHAR(120) NOT NULL
);
CREATE INDEX IF NOT EXISTS ix_qv_fxreftemp_spid ON Qv_FxRefTemp (cSpid, cFxCode);

-- Manufacturing-order lines (one row per order line and operation).
CREATE TABLE IF NOT EXISTS Qv_MoOrder (
    AutoID            {{IDENTITY}},
    MoCode            VARCHAR(30)  NOT NULL,
    SortSeq           INTEGER      NOT NULL,
    OpSeq             VARCHAR(10),
    cOpDesc           VARCHAR(255),
    cmWorkCenterCode  VARCHAR(30),
    cWorkCenter       VARCHAR(255),
    cInvCode          VARCHAR(60)  NOT NULL,
    MoLotCode         VARCHAR(60),
    RelsDate          DATE,
    CloseDate         DATE
);
CREATE INDEX IF NOT EXISTS ix_qv_moorder_inv ON Qv_MoOrder (cInvCode, MoCode);

CREATE VIEW V_Qv_MoCodeRef AS
SELECT MoCode AS mocode, SortSeq AS sortseq, OpSeq AS opseq, cOpDesc AS copdesc, cmWorkCenterCode AS cmworkcentercode,
       cWorkCenter AS cworkcenter, cInvCode AS cinvcode, MoLotCode AS molotcode, RelsDate AS relsdate, CloseDate AS closedate
FROM Qv_MoOrder;

-- Inventories the voucher offers; iid is what data rights on inventories name.
CREATE VIEW V_Qv_ProAdjustInv AS
SELECT iid, cInvCode AS cinvcode, cInvName AS cinvname, cInvStd AS cinvstd, cInvAddCode AS cinvaddcode,
       cComunitCode AS cinvm_unit,
       CAST(NULL AS VARCHAR(120)) AS cfree1, CAST(NULL AS VARCHAR(120)) AS cfree2, CAST(NULL AS VARCHAR(120)) AS cfree3,
       CAST(NULL AS VARCHAR(120)) AS cfree4, CAST(NULL AS VARCHAR(120)) AS cfree5, CAST(NULL AS VARCHAR(120)) AS cfree6,
       CAST(NULL AS VARCHAR(120)) AS cfree7, CAST(NULL AS VARCHAR(120)) AS cfree8, CAST(NULL AS VARCHAR(120)) AS cfree9,
       CAST(NULL AS VARCHAR(120)) AS cfree10
FROM Inventory;

CREATE VIEW V_Qv_Kj_FXDefRef AS
SELECT cFxID AS cfxid, cFxDID AS cfxdid, cFxDName AS cfxdname, cFxDCode AS cfxdcode, cFxCode AS cfxcode, cFxName AS cfxname,
       cInvCode AS cinvcode, cFree1 AS cfree1, cFree2 AS cfree2, cFree3 AS cfree3, cFree4 AS cfree4, cFree5 AS cfree5,
       cFree6 AS cfree6, cFree7 AS cfree7, cFree8 AS cfree8, cFree9 AS cfree9, cFree10 AS cfree10, iPeriod AS iperiod,
       cSpid AS cspid
FROM Qv_FxRefTemp;
