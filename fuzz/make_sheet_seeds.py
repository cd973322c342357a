#!/usr/bin/env python3
"""Writes the seeds of sheet_fuzz into fuzz/corpus/sheet/<format>/ from the
spreadsheet fixtures of the tests (see the selector byte in sheet_fuzz.cpp)."""
import os
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, '..', 'tests', 'batch', 'fixtures')
OUT = os.path.join(HERE, 'corpus', 'sheet')
XLSX = ['[Content_Types].xml', '_rels/.rels', 'xl/workbook.xml', 'xl/_rels/workbook.xml.rels',
        'xl/worksheets/sheet1.xml', 'xl/sharedStrings.xml', 'xl/styles.xml']
ODS = ['mimetype', 'META-INF/manifest.xml', 'content.xml']


def write(fmt, name, data):
    os.makedirs(os.path.join(OUT, fmt), exist_ok=True)
    with open(os.path.join(OUT, fmt, name), 'wb') as f:
        f.write(data)


def parts(path, names):
    with zipfile.ZipFile(path) as z:
        return b'\n@@\n'.join(z.read(n) for n in names)


def raw(name):
    with open(os.path.join(FIXTURES, name), 'rb') as f:
        return f.read()


write('xlsx', 'people.seed', b'x' + parts(os.path.join(FIXTURES, 'people.xlsx'), XLSX))
write('xlsx', 'people-zip.seed', b'-' + raw('people.xlsx'))
write('ods', 'people.seed', b'o' + parts(os.path.join(FIXTURES, 'people.ods'), ODS))
write('ods', 'people-zip.seed', b'-' + raw('people.ods'))
write('xls', 'people.seed', b'-' + raw('people.xls'))
write('xml2003', 'people.seed', b'-' + raw('people-2003.xls'))
write('csv', 'people-gbk.seed', b'-' + raw('people-gbk.csv'))
write('csv', 'people-bom.seed', b'-' + raw('people-bom.csv'))
write('xlsx', 'hard-lo.seed', b'x' + parts(os.path.join(FIXTURES, 'hard-lo.xlsx'), XLSX))
write('xlsx', 'hard-openpyxl-zip.seed', b'-' + raw('hard-openpyxl.xlsx'))
write('ods', 'hard-lo.seed', b'o' + parts(os.path.join(FIXTURES, 'hard-lo.ods'), ODS))
write('xls', 'hard.seed', b'-' + raw('hard.xls'))
write('xls', 'hard-xlwt.seed', b'-' + raw('hard-xlwt.xls'))
write('xml2003', 'bare-pi.seed', b'-' + raw('xml2003-bare-pi.xls'))
write('xls', 'continued-sst.seed', b'-' + raw('continued-sst.xls'))
