/* ************************************************************ */
/* *                         CREATE TRIGGER                   * */
/* ************************************************************ */
CREATE TRIGGER TRIGINVITEMSID FOR INVITEMS
ACTIVE BEFORE INSERT  POSITION 0
AS
BEGIN
  IF (NEW.INVITEMSID is NULL)
    THEN NEW.INVITEMSID = GEN_ID(GEN_INVITEMSID, 1);
END
