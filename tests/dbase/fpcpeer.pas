{ The Free Pascal dBASE dataset as a black-box peer of the index tests.
    fpcpeer make PATH N     a table NAME C 12, AMOUNT N 10.2 with N records
                            and the tags NAME (on NAME) and AMOUNT (on AMOUNT)
    fpcpeer walk PATH TAG   the record numbers in the tag's order
    fpcpeer memo PATH TEXT  appends a record with NAME "fpc" and the memo
                            NOTE holding TEXT
    fpcpeer append PATH N   appends N records to a table whose first field
                            is NAME (character) and second a number, with
                            its index open }
program fpcpeer;
{$mode objfpc}{$H+}
uses SysUtils, DB, dbf, dbf_common;

var
  D: TDbf;
  Job, Path: string;
  I, N: Integer;

begin
  Job := ParamStr(1);
  Path := ParamStr(2);
  D := TDbf.Create(nil);
  D.FilePathFull := ExtractFilePath(Path);
  D.TableName := ExtractFileName(Path);
  D.TableLevel := 4;
  D.Exclusive := True;
  if Job = 'make' then
  begin
    N := StrToIntDef(ParamStr(3), 0);
    D.FieldDefs.Add('NAME', ftString, 12);
    with D.FieldDefs.AddFieldDef do
    begin
      Name := 'AMOUNT';
      DataType := ftFloat;
      Size := 10;
      Precision := 2;
    end;
    D.CreateTable;
    D.Open;
    for I := 1 to N do
    begin
      D.Append;
      D.FieldByName('NAME').AsString := 'N' + IntToStr((Int64(I) * 7919) mod 100003);
      D.FieldByName('AMOUNT').AsFloat := ((Int64(I) * 104729) mod 20011 - 10000) / 4;
      D.Post;
    end;
    D.AddIndex('NAME', 'NAME', []);
    D.AddIndex('AMOUNT', 'AMOUNT', []);
    D.Close;
  end
  else if Job = 'memo' then
  begin
    D.Open;
    D.Append;
    D.FieldByName('NAME').AsString := 'fpc';
    D.FieldByName('NOTE').AsString := ParamStr(3);
    D.Post;
    D.Close;
  end
  else if Job = 'append' then
  begin
    N := StrToIntDef(ParamStr(3), 0);
    D.Open;
    for I := 1 to N do
    begin
      D.Append;
      D.Fields[0].AsString := 'F' + IntToStr((Int64(I) * 7919) mod 100003);
      D.Fields[1].AsFloat := ((Int64(I) * 104729) mod 20011 - 10000) / 4;
      D.Post;
    end;
    D.Close;
  end
  else if Job = 'walk' then
  begin
    D.Open;
    D.IndexName := ParamStr(3);
    D.First;
    while not D.EOF do
    begin
      WriteLn(D.PhysicalRecNo);
      D.Next;
    end;
    D.Close;
  end;
  D.Free;
end.
