-- Grid column sets as each user arranged them: one head row per set key and user (with the
-- set's sort) and one row per column (order, caption, width, visibility). Sets a user never
-- changed are not stored; the window's registered defaults stand for them.
CREATE TABLE IF NOT EXISTS column_sets (
    set_key     VARCHAR(60)   NOT NULL,
    user_id     VARCHAR(60)   NOT NULL,
    sort_text   VARCHAR(1000),
    updated_at  TIMESTAMP,
    PRIMARY KEY (set_key, user_id)
);

CREATE TABLE IF NOT EXISTS column_set_cols (
    set_key     VARCHAR(60)   NOT NULL,
    user_id     VARCHAR(60)   NOT NULL,
    col_key     VARCHAR(128)  NOT NULL,
    col_order   INTEGER       NOT NULL,
    caption     VARCHAR(255),
    width       INTEGER       NOT NULL DEFAULT 80,
    visible     SMALLINT      NOT NULL DEFAULT 1,
    PRIMARY KEY (set_key, user_id, col_key)
);
