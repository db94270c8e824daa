-- Every save of an itemized adjustment ends with two passes that concern the whole tables: each
-- line takes the id of the head of its code, and a split of a non-default item whose detail
-- counts no quantity loses its quantity. Instead of reading every line and split on each save,
-- every write that can leave such a row behind notes it here, and the save's passes visit only
-- what is noted (usually nothing). A note with no key at all stands for the whole table: the rows
-- stored before these notes existed.
CREATE TABLE IF NOT EXISTS JustInVouchsLinkDue (
    DueID     {{IDENTITY}},
    AutoID    INTEGER,
    cJVCode   VARCHAR(30)
);
CREATE TABLE IF NOT EXISTS Qv_JustInvouchs_ItemQtyDue (
    DueID          {{IDENTITY}},
    iSplitID       INTEGER,
    iItemID        INTEGER,
    iItemDetailID  INTEGER
);
INSERT INTO JustInVouchsLinkDue (AutoID, cJVCode) VALUES (NULL, NULL);
INSERT INTO Qv_JustInvouchs_ItemQtyDue (iSplitID, iItemID, iItemDetailID) VALUES (NULL, NULL, NULL);

-- A line written with a link other than its head's id, and a head written while some line of its
-- code holds another id. A line whose code has no head is left as it is, as the pass leaves it.
{{SQLITE_ONLY}} CREATE TRIGGER IF NOT EXISTS tr_justinvouchs_link_insert AFTER INSERT ON JustInVouchs WHEN EXISTS (SELECT 1 FROM JustInVouch h WHERE h.cJVCode = NEW.cJVCode AND (NEW.ID IS NULL OR h.ID <> NEW.ID)) BEGIN INSERT INTO JustInVouchsLinkDue (AutoID) VALUES (NEW.AutoID); END;
{{SQLITE_ONLY}} CREATE TRIGGER IF NOT EXISTS tr_justinvouchs_link_update AFTER UPDATE OF AutoID, ID, cJVCode ON JustInVouchs WHEN EXISTS (SELECT 1 FROM JustInVouch h WHERE h.cJVCode = NEW.cJVCode AND (NEW.ID IS NULL OR h.ID <> NEW.ID)) BEGIN INSERT INTO JustInVouchsLinkDue (AutoID) VALUES (NEW.AutoID); END;
{{SQLITE_ONLY}} CREATE TRIGGER IF NOT EXISTS tr_justinvouch_link_insert AFTER INSERT ON JustInVouch WHEN EXISTS (SELECT 1 FROM JustInVouchs s WHERE s.cJVCode = NEW.cJVCode AND (s.ID IS NULL OR s.ID <> NEW.ID)) BEGIN INSERT INTO JustInVouchsLinkDue (cJVCode) VALUES (NEW.cJVCode); END;
{{SQLITE_ONLY}} CREATE TRIGGER IF NOT EXISTS tr_justinvouch_link_update AFTER UPDATE OF ID, cJVCode ON JustInVouch WHEN EXISTS (SELECT 1 FROM JustInVouchs s WHERE s.cJVCode = NEW.cJVCode AND (s.ID IS NULL OR s.ID <> NEW.ID)) BEGIN INSERT INTO JustInVouchsLinkDue (cJVCode) VALUES (NEW.cJVCode); END;
{{POSTGRESQL_ONLY}} CREATE OR REPLACE FUNCTION justinvouchs_link_due() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF EXISTS (SELECT 1 FROM JustInVouch h WHERE h.cJVCode = NEW.cJVCode AND (NEW.ID IS NULL OR h.ID <> NEW.ID)) THEN
        INSERT INTO JustInVouchsLinkDue (AutoID) VALUES (NEW.AutoID);
    END IF;
    RETURN NEW;
END $$;
{{POSTGRESQL_ONLY}} CREATE OR REPLACE FUNCTION justinvouch_link_due() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE
    wrong BOOLEAN;
BEGIN
    -- planned on every call, once per head written: a plan kept from when the session's lines
    -- were few read every line of the table for each head
    EXECUTE 'SELECT EXISTS (SELECT 1 FROM JustInVouchs s WHERE s.cJVCode = $1 AND (s.ID IS NULL OR s.ID <> $2))'
        INTO wrong USING NEW.cJVCode, NEW.ID;
    IF wrong THEN
        INSERT INTO JustInVouchsLinkDue (cJVCode) VALUES (NEW.cJVCode);
    END IF;
    RETURN NEW;
END $$;
{{POSTGRESQL_ONLY}} DROP TRIGGER IF EXISTS tr_justinvouchs_link ON JustInVouchs;
{{POSTGRESQL_ONLY}} CREATE TRIGGER tr_justinvouchs_link BEFORE INSERT OR UPDATE OF AutoID, ID, cJVCode ON JustInVouchs FOR EACH ROW EXECUTE FUNCTION justinvouchs_link_due();
{{POSTGRESQL_ONLY}} DROP TRIGGER IF EXISTS tr_justinvouch_link ON JustInVouch;
{{POSTGRESQL_ONLY}} CREATE TRIGGER tr_justinvouch_link AFTER INSERT OR UPDATE OF ID, cJVCode ON JustInVouch FOR EACH ROW EXECUTE FUNCTION justinvouch_link_due();

-- A split written with a quantity that the pass would clear now, and an item that turns
-- non-default or a detail that stops counting quantity: the pass decides at the save.
{{SQLITE_ONLY}} CREATE TRIGGER IF NOT EXISTS tr_qvjustinvouchsitem_qty_insert AFTER INSERT ON Qv_JustInvouchs_Item WHEN NEW.iquantity IS NOT NULL AND EXISTS (SELECT 1 FROM Kj_FxDef b WHERE b.iFxID = NEW.iItemID AND b.iFxDefault = 0) AND EXISTS (SELECT 1 FROM Kj_FxMapExpDID c WHERE c.iFxDID = NEW.iItemDetailID AND c.bCalQua = 0) BEGIN INSERT INTO Qv_JustInvouchs_ItemQtyDue (iSplitID) VALUES (NEW.AutoID); END;
{{SQLITE_ONLY}} CREATE TRIGGER IF NOT EXISTS tr_qvjustinvouchsitem_qty_update AFTER UPDATE OF AutoID, iquantity, iItemID, iItemDetailID ON Qv_JustInvouchs_Item WHEN NEW.iquantity IS NOT NULL AND EXISTS (SELECT 1 FROM Kj_FxDef b WHERE b.iFxID = NEW.iItemID AND b.iFxDefault = 0) AND EXISTS (SELECT 1 FROM Kj_FxMapExpDID c WHERE c.iFxDID = NEW.iItemDetailID AND c.bCalQua = 0) BEGIN INSERT INTO Qv_JustInvouchs_ItemQtyDue (iSplitID) VALUES (NEW.AutoID); END;
{{SQLITE_ONLY}} CREATE TRIGGER IF NOT EXISTS tr_kjfxdef_qty_insert AFTER INSERT ON Kj_FxDef WHEN NEW.iFxDefault = 0 BEGIN INSERT INTO Qv_JustInvouchs_ItemQtyDue (iItemID) VALUES (NEW.iFxID); END;
{{SQLITE_ONLY}} CREATE TRIGGER IF NOT EXISTS tr_kjfxdef_qty_update AFTER UPDATE OF iFxID, iFxDefault ON Kj_FxDef WHEN NEW.iFxDefault = 0 BEGIN INSERT INTO Qv_JustInvouchs_ItemQtyDue (iItemID) VALUES (NEW.iFxID); END;
{{SQLITE_ONLY}} CREATE TRIGGER IF NOT EXISTS tr_kjfxmapexpdid_qty_insert AFTER INSERT ON Kj_FxMapExpDID WHEN NEW.bCalQua = 0 BEGIN INSERT INTO Qv_JustInvouchs_ItemQtyDue (iItemDetailID) VALUES (NEW.iFxDID); END;
{{SQLITE_ONLY}} CREATE TRIGGER IF NOT EXISTS tr_kjfxmapexpdid_qty_update AFTER UPDATE OF iFxDID, bCalQua ON Kj_FxMapExpDID WHEN NEW.bCalQua = 0 BEGIN INSERT INTO Qv_JustInvouchs_ItemQtyDue (iItemDetailID) VALUES (NEW.iFxDID); END;
{{POSTGRESQL_ONLY}} CREATE OR REPLACE FUNCTION qvjustinvouchsitem_qty_due() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    -- one look-up of both keys: the trigger runs for every split written with a quantity
    IF EXISTS (SELECT 1 FROM Kj_FxDef b, Kj_FxMapExpDID c WHERE b.iFxID = NEW.iItemID AND b.iFxDefault = 0
               AND c.iFxDID = NEW.iItemDetailID AND c.bCalQua = 0) THEN
        INSERT INTO Qv_JustInvouchs_ItemQtyDue (iSplitID) VALUES (NEW.AutoID);
    END IF;
    RETURN NEW;
END $$;
{{POSTGRESQL_ONLY}} CREATE OR REPLACE FUNCTION kjfxdef_qty_due() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    INSERT INTO Qv_JustInvouchs_ItemQtyDue (iItemID) VALUES (NEW.iFxID);
    RETURN NULL;
END $$;
{{POSTGRESQL_ONLY}} CREATE OR REPLACE FUNCTION kjfxmapexpdid_qty_due() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    INSERT INTO Qv_JustInvouchs_ItemQtyDue (iItemDetailID) VALUES (NEW.iFxDID);
    RETURN NULL;
END $$;
{{POSTGRESQL_ONLY}} DROP TRIGGER IF EXISTS tr_qvjustinvouchsitem_qty ON Qv_JustInvouchs_Item;
{{POSTGRESQL_ONLY}} CREATE TRIGGER tr_qvjustinvouchsitem_qty BEFORE INSERT OR UPDATE OF AutoID, iquantity, iItemID, iItemDetailID ON Qv_JustInvouchs_Item FOR EACH ROW WHEN (NEW.iquantity IS NOT NULL) EXECUTE FUNCTION qvjustinvouchsitem_qty_due();
{{POSTGRESQL_ONLY}} DROP TRIGGER IF EXISTS tr_kjfxdef_qty ON Kj_FxDef;
{{POSTGRESQL_ONLY}} CREATE TRIGGER tr_kjfxdef_qty AFTER INSERT OR UPDATE OF iFxID, iFxDefault ON Kj_FxDef FOR EACH ROW WHEN (NEW.iFxDefault = 0) EXECUTE FUNCTION kjfxdef_qty_due();
{{POSTGRESQL_ONLY}} DROP TRIGGER IF EXISTS tr_kjfxmapexpdid_qty ON Kj_FxMapExpDID;
{{POSTGRESQL_ONLY}} CREATE TRIGGER tr_kjfxmapexpdid_qty AFTER INSERT OR UPDATE OF iFxDID, bCalQua ON Kj_FxMapExpDID FOR EACH ROW WHEN (NEW.bCalQua = 0) EXECUTE FUNCTION kjfxmapexpdid_qty_due();
