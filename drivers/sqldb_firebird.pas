{ Free Pascal's SQLdb through TIBConnection: what a Lazarus or Free Pascal
  program sees of these columns when it opens a TSQLQuery and reads its
  TFields, and what it stores when it sets a TParam from a string or a
  Double. Protocol: drivers/README.md.

  TIBConnection loads the client library itself, by name, the first time a
  connection is opened (ibase60dyn); left alone it takes the first of
  libfbembed.so.2.5, libfbembed.so, libfbclient.so.2.5.1, libfbclient.so and
  libgds.so that the loader finds. TSQLDBLibraryLoader, the component a
  program puts on its form to choose the library, loads NUMBENCH_FBCLIENT
  first, and the connection then keeps to it. }
program sqldb_firebird;

{$mode objfpc}{$H+}

uses
  SysUtils, Classes, Math, DB, SQLDB, IBConnection, SQLDBLib, FmtBCD;

var
  Connection: TIBConnection;
  Transaction: TSQLTransaction;
  Column: string;
  Formats: TFormatSettings;

function Json(const S: string): string;
var
  C: Char;
begin
  Result := '"';
  for C in S do
    if (C = '"') or (C = '\') then
      Result := Result + '\' + C
    else if Ord(C) < $20 then
      Result := Result + '\u' + IntToHex(Ord(C), 4)
    else
      Result := Result + C;
  Result := Result + '"';
end;

procedure Print(const Line: string);
begin
  WriteLn(Line);
  Flush(Output);
end;

procedure Fail(const What: string);
begin
  Print('{"error": ' + Json(What) + '}');
  Halt(1);
end;

{ A Double's shortest text that reads back to it: FloatToStr's 15 digits
  would hide the layer's own rounding behind the printing's. }
function DoubleText(D: Double): string;
var
  Digits: Integer;
  Back: Double;
begin
  if IsNan(D) then
    Exit('NaN');
  if IsInfinite(D) then
    if Sign(D) < 0 then
      Exit('-Infinity')
    else
      Exit('Infinity');
  if (D = 0) and (PQWord(@D)^ shr 63 = 1) then
    Exit('-0');
  for Digits := 1 to 17 do
  begin
    Result := FloatToStrF(D, ffGeneral, Digits, 0, Formats);
    // StrToFloat gives an Extended: the comparison is of the Double it makes
    Back := StrToFloat(Result, Formats);
    if Back = D then
      Exit;
  end;
end;

{ What a program holds once it has the field's value. }
function HeldAs(Field: TField): string;
begin
  if Field is TFloatField then
    Result := 'double'
  else if (Field is TNumericField) or (Field is TFMTBCDField) then
    Result := 'decimal'
  else
    Result := 'text';
end;

{ A Currency's exact digits, from the 64-bit integer of ten-thousandths it
  is: CurrToStr (what AsString gives) misprints the lowest one, which is
  what an overflowing conversion leaves. }
function CurrencyText(C: Currency): string;
var
  Units: Int64;
  Magnitude: QWord;
  Fraction: string;
begin
  Units := PInt64(@C)^;
  if Units < 0 then
    Magnitude := QWord(-(Units + 1)) + 1
  else
    Magnitude := QWord(Units);
  Result := IntToStr(Magnitude div 10000);
  Fraction := Format('%.4d', [Integer(Magnitude mod 10000)]);
  while (Fraction <> '') and (Fraction[Length(Fraction)] = '0') do
    Delete(Fraction, Length(Fraction), 1);
  if Fraction <> '' then
    Result := Result + '.' + Fraction;
  if Units < 0 then
    Result := '-' + Result;
end;

function FieldText(Field: TField): string;
begin
  if Field is TFloatField then
    Result := DoubleText(Field.AsFloat)
  else if Field is TBCDField then
    Result := CurrencyText(Field.AsCurrency)
  else
    Result := Field.AsString;
end;

procedure PrintRow(Query: TSQLQuery);
var
  Value: TField;
begin
  Value := Query.Fields[1];
  if Value.IsNull then
    Print('{"id": ' + Query.Fields[0].AsString + ', "type": ' + Json(Value.ClassName) + ', "null": true}')
  else
    Print('{"id": ' + Query.Fields[0].AsString + ', "type": ' + Json(Value.ClassName) + ', "as": "'
      + HeldAs(Value) + '", "text": ' + Json(FieldText(Value)) + '}');
end;

function NewQuery(const Sql: string): TSQLQuery;
begin
  Result := TSQLQuery.Create(nil);
  Result.DataBase := Connection;
  Result.Transaction := Transaction;
  Result.SQL.Text := Sql;
end;

{ A query that failed may fail again on its way out: that is no news. }
procedure FreeQuery(Query: TSQLQuery);
begin
  try
    Query.Close;
  except
    on E: Exception do ;
  end;
  try
    Query.Free;
  except
    on E: Exception do ;
  end;
end;

procedure ReadColumn;
var
  Listing, Described, Cursor: TSQLQuery;
  Ids: array of Integer;
  Next, Id, I: Integer;
  Select: string;
  Ended: Boolean;
begin
  Select := 'SELECT ID, ' + Column + ' FROM CONFORMANCE_VALUES WHERE ' + Column + ' IS NOT NULL';
  Ids := nil;
  try
    Listing := NewQuery('SELECT ID FROM CONFORMANCE_VALUES WHERE ' + Column + ' IS NOT NULL ORDER BY ID');
    Listing.Open;
    while not Listing.EOF do
    begin
      SetLength(Ids, Length(Ids) + 1);
      Ids[High(Ids)] := Listing.Fields[0].AsInteger;
      Listing.Next;
    end;
    Listing.Free;
    // Opened without rows, so that a column the client cannot describe
    // ends the run here, not every row.
    Described := NewQuery(Select + ' AND 1 = 0');
    Described.Open;
    Described.Free;
  except
    on E: Exception do
      Fail(E.Message);
  end;

  Next := 0;
  // A cursor that fails on a row is done for: the row it fell on is read
  // alone, and a new cursor goes on after it. Each is a query of its own,
  // as a program would make a new one after an exception.
  while Next < Length(Ids) do
  begin
    Ended := False;
    Cursor := NewQuery(Select + ' AND ID >= :ID ORDER BY ID');
    try
      Cursor.Params[0].AsInteger := Ids[Next];
      Cursor.Open;
      while not Cursor.EOF do
      begin
        PrintRow(Cursor);
        Id := Cursor.Fields[0].AsInteger;
        for I := Next to High(Ids) do
          if Ids[I] = Id then
            Next := I + 1;
        Cursor.Next;
      end;
      Ended := True;
    except
      // the row is measured below, on its own
      on E: Exception do ;
    end;
    FreeQuery(Cursor);
    if Ended or (Next >= Length(Ids)) then
      Break;
    Id := Ids[Next];
    Inc(Next);
    Cursor := NewQuery(Select + ' AND ID = :ID');
    try
      Cursor.Params[0].AsInteger := Id;
      Cursor.Open;
      if Cursor.EOF then
        Print('{"id": ' + IntToStr(Id) + ', "error": "the row is gone"}')
      else
        PrintRow(Cursor);
    except
      on E: Exception do
        Print('{"id": ' + IntToStr(Id) + ', "error": ' + Json(Trim(E.Message)) + '}');
    end;
    FreeQuery(Cursor);
  end;
end;

{ Reads ID<TAB>LITERAL lines and binds each literal into Param as the mode
  says: the text itself, or the Double that StrToFloat makes of it. Calls
  Run for each one bound, with what was bound as text, its type and `as`. }
type
  TLineRun = procedure(const Id, Bound, BoundType, HeldAs: string);

var
  Param: TParam;
  Native: Boolean;

procedure EachLine(Run: TLineRun);
var
  Line, Id, Literal: string;
  Tab, Number: Integer;
  Value: Double;
begin
  while not EOF(Input) do
  begin
    ReadLn(Input, Line);
    if Line = '' then
      Continue;
    Tab := Pos(#9, Line);
    if (Tab = 0) or not TryStrToInt(Copy(Line, 1, Tab - 1), Number) then
      Fail('an input line is not ID<TAB>LITERAL: ' + Line);
    Id := IntToStr(Number);
    Literal := Copy(Line, Tab + 1, MaxInt);
    if Native then
    begin
      if not TryStrToFloat(Literal, Value, Formats) then
      begin
        Print('{"id": ' + Id + ', "error": ' + Json('StrToFloat refuses ' + Literal) + '}');
        Continue;
      end;
      Param.AsFloat := Value;
      Run(Id, DoubleText(Value), 'Double', 'double');
    end
    else
    begin
      Param.AsString := Literal;
      Run(Id, Literal, 'string', 'text');
    end;
  end;
end;

var
  Insert, Find: TSQLQuery;

procedure WriteOne(const Id, Bound, BoundType, HeldAs: string);
begin
  try
    Insert.Params.ParamByName('ID').AsInteger := StrToInt(Id);
    Insert.ExecSQL;
    Transaction.Commit;
    Print('{"id": ' + Id + ', "ok": true, "bound": ' + Json(Bound) + ', "type": ' + Json(BoundType)
      + ', "as": "' + HeldAs + '"}');
  except
    on E: Exception do
    begin
      Transaction.Rollback;
      Print('{"id": ' + Id + ', "error": ' + Json(Trim(E.Message)) + '}');
    end;
  end;
end;

procedure FindOne(const Id, Bound, BoundType, HeldAs: string);
var
  Rows: Integer;
  Found: Boolean;
begin
  Rows := 0;
  Found := False;
  try
    Find.Open;
    while not Find.EOF do
    begin
      Inc(Rows);
      if Find.Fields[0].AsString = Id then
        Found := True;
      Find.Next;
    end;
    Find.Close;
    Print('{"id": ' + Id + ', "found": ' + LowerCase(BoolToStr(Found, True)) + ', "rows": ' + IntToStr(Rows)
      + ', "bound": ' + Json(Bound) + ', "type": ' + Json(BoundType) + ', "as": "' + HeldAs + '"}');
  except
    on E: Exception do
    begin
      Find.Close;
      Print('{"id": ' + Id + ', "error": ' + Json(Trim(E.Message)) + '}');
    end;
  end;
end;

function ClientVersion: string;
var
  About: TSQLQuery;
begin
  Result := '';
  About := NewQuery('SELECT MON$CLIENT_VERSION FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION');
  try
    About.Open;
    if not About.EOF then
      Result := Trim(About.Fields[0].AsString);
    About.Close;
  except
    // an engine without the column leaves the version out
  end;
  About.Free;
  Transaction.Commit;
end;

function ValidColumn(const Name: string): Boolean;
var
  I: Integer;
begin
  Result := (Length(Name) >= 1) and (Length(Name) <= 63) and (Name[1] in ['A'..'Z']);
  for I := 2 to Length(Name) do
    Result := Result and (Name[I] in ['A'..'Z', '0'..'9', '_']);
end;

var
  Loader: TSQLDBLibraryLoader;
  Mode, Bind, Client: string;
begin
  Formats := DefaultFormatSettings;
  Formats.DecimalSeparator := '.';
  Formats.ThousandSeparator := #0;
  DefaultFormatSettings.DecimalSeparator := '.';
  Mode := ParamStr(1);
  Column := ParamStr(2);
  Bind := ParamStr(3);
  if not ((((Mode = 'read') and (ParamCount = 2)) or ((Mode = 'write') and (ParamCount = 4))
    or ((Mode = 'find') and (ParamCount = 3))) and ValidColumn(Column)
    and ((Mode = 'read') or (Bind = 'text') or (Bind = 'native'))) then
    Fail('usage: read COLUMN | write COLUMN text|native RUN_ID | find COLUMN text|native');
  Native := Bind = 'native';

  Loader := TSQLDBLibraryLoader.Create(nil);
  Loader.ConnectionType := 'Firebird';
  Loader.LibraryName := GetEnvironmentVariable('NUMBENCH_FBCLIENT');
  Connection := TIBConnection.Create(nil);
  Transaction := TSQLTransaction.Create(nil);
  try
    Loader.Enabled := True;
    Connection.HostName := GetEnvironmentVariable('NUMBENCH_DB_HOST');
    Connection.Port := StrToIntDef(GetEnvironmentVariable('NUMBENCH_DB_PORT'), 3050);
    Connection.DatabaseName := GetEnvironmentVariable('NUMBENCH_DB_PATH');
    Connection.UserName := GetEnvironmentVariable('ISC_USER');
    Connection.Password := GetEnvironmentVariable('ISC_PASSWORD');
    Connection.CharSet := 'UTF8';
    Connection.Transaction := Transaction;
    Transaction.DataBase := Connection;
    if Mode = 'find' then
    begin
      Transaction.Params.Add('isc_tpb_read');
      Transaction.Params.Add('isc_tpb_read_committed');
      Transaction.Params.Add('isc_tpb_rec_version');
    end;
    Connection.Open;
  except
    on E: Exception do
      Fail(E.Message);
  end;

  Client := ClientVersion;
  Print('{"layer": "Free Pascal SQLdb TIBConnection", "version": ' + Json({$I %FPCVERSION%})
    + BoolToStr(Client = '', '', ', "client": ' + Json(Client)) + '}');

  if Mode = 'read' then
    ReadColumn
  else if Mode = 'write' then
  begin
    Insert := NewQuery('INSERT INTO CONFORMANCE_WRITES (RUN_ID, ID, ' + Column + ') VALUES (:RUN_ID, :ID, :V)');
    Insert.Params.ParamByName('RUN_ID').AsString := ParamStr(4);
    Param := Insert.Params.ParamByName('V');
    EachLine(@WriteOne);
  end
  else
  begin
    Find := NewQuery('SELECT ID FROM CONFORMANCE_VALUES WHERE ' + Column + ' = :V');
    Param := Find.Params.ParamByName('V');
    // prepared at its first open and kept so; closed between lines, as a
    // program reopens a query with a new parameter
    EachLine(@FindOne);
    Find.Free;
  end;
  // Closed in order before the library goes: a client library unloaded
  // under an open attachment takes the process down on its way out.
  try
    if Transaction.Active then
      Transaction.Commit;
    Connection.Close;
  except
    on E: Exception do ;
  end;
  Transaction.Free;
  Connection.Free;
  Loader.Free;
end.
