/* *********************************************************** */
/* *                      CREATE TABLE                       * */
/* *********************************************************** */
CREATE TABLE INVITEMS
(
 /* DECFLOAT ohne Angabe isr DECFLOAT(34)  */
 /* DECFLOAT(34) und (16)  werden zur derzeit von ZEOS als */
 /* double gehandhabt. Es ist deshalb anzuraten NUMERIC   */
 /* oder DECIMAL (äquivalent) zu verwenden, wenn eine       */
 /*  hohe Genauigkeit gebraucht wird, Double erzeugt schon */
 /* mal einen Wert aus sich selbst weit hinter dem Komma    */ 

  ITEMTEST1 DECFLOAT,
  ITEMTEST2 DECFLOAT,

  /* DCFLOAT(16) haben laut FireBird weniger Genauigkeit,  */
  /* aber derzeit auch Double bei ZEOS  - Double ist ungenau */
  /* sollte deshalb derzeit nicht für genaue bzw. kaufmännische */
  /* Programme genommen werden                 */

   ITEMTEST3 DECFLOAT(34),
   ITEMTEST4 DECFLOAT(16),

  /* Vorne Gesamtlänge, 2. Zahl sind Nachkommastellen */

  /* Bis 18 Stellen (vor dem Komma) sind das TZBCDFIELD */
  /* Ab 19 Stellen (vor dem Komma) sind das TZFMTBCDFIELD */
  /*  Bei DECIMAL oder NUMERIC gleich */

  /* Hier können die Genauigkeitswerte angepasst werden */
  /* Und mit diesen eine neue Datenbank erstellt werden   */
  /* Zum Beispiel ITEMDECIMAL8 DECIMAL(38,15),     */
  ITEMDECIMAL8 DECIMAL(22,12),
  ITEMNUMERIC8 NUMERIC(25,15), 

  /* Hier können die Genauigkeitswerte angepasst werden */
  /* Und mit diesen eine neue Datenbank erstellt werden   */
  ITEMDECIMAL4 DECIMAL(16,4),
  ITEMNUMERIC4 NUMERIC(16,4), 

  /* DECIMAL(n, m): Unbegrenzt,  feste Nachkommastellen, */
  /* exakte Genauigkeit  2, 4 oder 8 Byte */
 /* NUMERIC(n, m): Unbegrenzt,  feste Nachkommastellen, */
  /* exakte Genauigkeit  2, 4 oder 8 Byte */

  INVITEMSID Bigint,
  ITEMSCREATED Date,
  ITEMSNAME Varchar(10) CHARACTER SET UTF8,

  PRIMARY KEY (INVITEMSID)
);                       

/* ******************************************************* */
/* *                 CREATE GENERATORS                   * */
/* ******************************************************* */

/* Generator for  INVITEMS */
CREATE GENERATOR GEN_INVITEMSID;
SET GENERATOR GEN_INVITEMSID TO 10000;


