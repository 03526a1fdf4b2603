# The plain-table peer of the dBASE benchmark: GDAL's shapefile driver
# through its Python bindings (run with the Debian python), used as a black
# box on a table of the people-tracker schema without its memo fields.
#   gdalpeer.py append FOLDER N | scan FOLDER | cycles FOLDER N
import sys
from osgeo import ogr

FIELDS = [('cat', 50), ('fname', 20), ('lname', 20), ('email', 25), ('screen', 25), ('street', 25),
          ('zip', 10), ('city', 20), ('state', 20), ('country', 25), ('hphone', 20), ('cphone', 20),
          ('wphone', 20), ('web', 100)]

job, folder = sys.argv[1], sys.argv[2]
n = int(sys.argv[3]) if len(sys.argv) > 3 else 0
path = folder + '/plainpeer.dbf'
driver = ogr.GetDriverByName('ESRI Shapefile')
total = 0
if job == 'append':
    ds = driver.CreateDataSource(path)
    layer = ds.CreateLayer('plainpeer', geom_type=ogr.wkbNone)
    for name, width in FIELDS:
        f = ogr.FieldDefn(name, ogr.OFTString)
        f.SetWidth(width)
        layer.CreateField(f)
    defn = layer.GetLayerDefn()
    for i in range(1, n + 1):
        s = str(i)
        feat = ogr.Feature(defn)
        feat.SetField('cat', 'Friends')
        feat.SetField('fname', 'First' + s)
        feat.SetField('lname', 'Last' + s)
        feat.SetField('email', 'person' + s + '@example.org')
        feat.SetField('city', 'Springfield')
        feat.SetField('web', 'http://www.example.org/' + s)
        layer.CreateFeature(feat)
    ds = None
elif job == 'scan':
    ds = ogr.Open(path)
    layer = ds.GetLayer(0)
    count = layer.GetLayerDefn().GetFieldCount()
    for feat in layer:
        for k in range(count):
            total += len(feat.GetFieldAsString(k))
    ds = None
elif job == 'cycles':
    ds = ogr.Open(path)
    count = ds.GetLayer(0).GetFeatureCount()
    ds = None
    for i in range(1, n + 1):
        ds = ogr.Open(path)
        layer = ds.GetLayer(0)
        feat = layer.GetFeature((i * 7919) % count)
        for k in range(feat.GetFieldCount()):
            total += len(feat.GetFieldAsString(k))
        ds = None
print(total)
