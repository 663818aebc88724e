# Saves a workbook with a password through LibreOffice, for the encrypted fixtures here:
#   /usr/bin/python3 save_with_password.py PASSWORD FILTER OUT IN [ODF_VERSION]
# (needs libreoffice-calc-nogui and python3-uno). date_secret.xls: "MS Excel 97", password
# "secret", from ../corpus/calamine/date.xls; date_secret.ods: "calc8", password "secret", from
# ../corpus/calamine/date.xlsx; date_secret_blowfish.ods: "calc8", password "secret", ODF_VERSION
# 2 (ODF 1.1, which LibreOffice encrypts with Blowfish-CFB and SHA-1), from the same file.
import subprocess, sys, time, os, shutil, tempfile, uno
from com.sun.star.beans import PropertyValue, NamedValue

def prop(name, value):
    p = PropertyValue(); p.Name = name; p.Value = value; return p

password, filt, out, src = sys.argv[1:5]
# A profile of its own each time, so that a setting made for one file stays with it.
profile = tempfile.mkdtemp(prefix="cellgrain-lo-profile")
proc = subprocess.Popen(["soffice", "--headless", "--invisible", "--norestore",
                         "-env:UserInstallation=" + uno.systemPathToFileUrl(profile),
                         "--accept=socket,host=127.0.0.1,port=2199;urp;"])
ctx = None
local = uno.getComponentContext()
resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
for _ in range(100):
    try:
        ctx = resolver.resolve("uno:socket,host=127.0.0.1,port=2199;urp;StarOffice.ComponentContext"); break
    except Exception:
        time.sleep(0.2)
desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
if len(sys.argv) > 5:
    provider = ctx.ServiceManager.createInstanceWithContext(
        "com.sun.star.configuration.ConfigurationProvider", ctx)
    access = provider.createInstanceWithArguments(
        "com.sun.star.configuration.ConfigurationUpdateAccess",
        (prop("nodepath", "/org.openoffice.Office.Common/Save/ODF"),))
    access.setPropertyValue("DefaultVersion", int(sys.argv[5]))
    access.commitChanges()
doc = desktop.loadComponentFromURL(uno.systemPathToFileUrl(os.path.abspath(src)), "_blank", 0, (prop("Hidden", True),))
nv = NamedValue(); nv.Name = "OOXPassword"; nv.Value = password
args = [prop("FilterName", filt)]
if filt.startswith("calc8") or filt.startswith("MS Excel 97"):
    args.append(prop("Password", password))
else:
    args.append(prop("EncryptionData", uno.Any("[]com.sun.star.beans.NamedValue", (nv,))))
uno.invoke(doc, "storeToURL", (uno.systemPathToFileUrl(os.path.abspath(out)), tuple(args)))
doc.close(True)
try: desktop.terminate()
except Exception: pass
proc.wait(timeout=30)
shutil.rmtree(profile, ignore_errors=True)
