{ The peer side of the dBASE benchmark: the same three jobs through the Free
  Pascal database units' dBASE dataset. Built by dbf_bench at run time.
    dbfpeer create PATH
    dbfpeer append PATH N      N records, each appended and posted in turn
    dbfpeer scan PATH          every record, every character field
    dbfpeer cycles PATH N      N times: open, go to a record, read it, close
    dbfpeer index PATH         builds the tag LNAME on LNAME (production index)
    dbfpeer seek PATH N        N seeks of LastK in the tag LNAME
    dbfpeer mappend PATH N     N records with a text memo and a 2 KB picture memo
    dbfpeer mscan PATH         every record, both memos read
    dbfpeer mpack PATH         every tenth record deleted, then the table packed }
program dbfpeer;
{$mode objfpc}{$H+}
uses SysUtils, DB, dbf, dbf_common;

const
  Names: array[0..15] of string = ('CAT', 'IMG', 'FNAME', 'LNAME', 'EMAIL', 'SCREEN', 'STREET', 'ZIP',
    'CITY', 'STATE', 'COUNTRY', 'HPHONE', 'CPHONE', 'WPHONE', 'WEB', 'NOTES');
  Widths: array[0..15] of Integer = (50, 10, 20, 20, 25, 25, 25, 10, 20, 20, 25, 20, 20, 20, 100, 10);

var
  D: TDbf;
  Job, Path: string;
  N, I, K, Count: Integer;
  Total: Int64;
  Picture: string;

procedure ReadRecord;
var F: Integer;
begin
  for F := 0 to D.FieldCount - 1 do
    if D.Fields[F].DataType = ftString then
      Total := Total + Length(D.Fields[F].AsString);
end;

begin
  Job := ParamStr(1);
  Path := ParamStr(2);
  N := StrToIntDef(ParamStr(3), 0);
  Total := 0;
  D := TDbf.Create(nil);
  D.FilePathFull := ExtractFilePath(Path);
  D.TableName := ExtractFileName(Path);
  D.TableLevel := 4;
  D.Exclusive := False;
  if Job = 'create' then
  begin
    for K := 0 to 15 do
      if Widths[K] = 10 then
      begin
        if (Names[K] = 'IMG') or (Names[K] = 'NOTES') then D.FieldDefs.Add(Names[K], ftMemo, 0)
        else D.FieldDefs.Add(Names[K], ftString, Widths[K]);
      end
      else D.FieldDefs.Add(Names[K], ftString, Widths[K]);
    D.CreateTable;
  end
  else if Job = 'append' then
  begin
    D.Open;
    for I := 1 to N do
    begin
      D.Append;
      D.FieldByName('CAT').AsString := 'Friends';
      D.FieldByName('FNAME').AsString := 'First' + IntToStr(I);
      D.FieldByName('LNAME').AsString := 'Last' + IntToStr(I);
      D.FieldByName('EMAIL').AsString := 'person' + IntToStr(I) + '@example.org';
      D.FieldByName('CITY').AsString := 'Springfield';
      D.FieldByName('WEB').AsString := 'http://www.example.org/' + IntToStr(I);
      D.Post;
    end;
    D.Close;
  end
  else if Job = 'scan' then
  begin
    D.Open;
    D.First;
    while not D.EOF do
    begin
      ReadRecord;
      D.Next;
    end;
    D.Close;
  end
  else if Job = 'mappend' then
  begin
    SetLength(Picture, 2048);
    for K := 1 to 2048 do Picture[K] := Chr((K * 7) and 255);
    D.Open;
    for I := 1 to N do
    begin
      D.Append;
      D.FieldByName('FNAME').AsString := 'First' + IntToStr(I);
      D.FieldByName('NOTES').AsString := 'Notes for person ' + IntToStr(I) + #13#10 +
        StringOfChar('n', 200);
      D.FieldByName('IMG').AsString := Picture;
      D.Post;
    end;
    D.Close;
  end
  else if Job = 'mscan' then
  begin
    D.Open;
    D.First;
    while not D.EOF do
    begin
      Total := Total + Length(D.FieldByName('NOTES').AsString) + Length(D.FieldByName('IMG').AsString);
      D.Next;
    end;
    D.Close;
  end
  else if Job = 'mpack' then
  begin
    D.Exclusive := True;
    D.Open;
    Count := D.RecordCount;
    I := 10;
    while I <= Count do
    begin
      D.PhysicalRecNo := I;
      D.Delete;
      I := I + 10;
    end;
    D.PackTable;
    D.Close;
  end
  else if Job = 'cycles' then
  begin
    D.Open;
    Count := D.RecordCount;
    D.Close;
    for I := 1 to N do
    begin
      D.Open;
      D.RecNo := (Int64(I) * 7919) mod Count + 1;
      ReadRecord;
      D.Close;
    end;
  end
  else if Job = 'index' then
  begin
    D.Exclusive := True;
    D.Open;
    D.AddIndex('LNAME', 'LNAME', []);
    D.Close;
  end
  else if Job = 'seek' then
  begin
    D.Open;
    D.IndexName := 'LNAME';
    Count := D.RecordCount;
    for I := 1 to N do
      if D.SearchKey('Last' + IntToStr((Int64(I) * 7919) mod Count + 1), stEqual) then Inc(Total);
    D.Close;
  end;
  WriteLn(Total);
  D.Free;
end.
