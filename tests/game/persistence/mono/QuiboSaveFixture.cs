// Interop fixture: the reference runtime's BinaryFormatter writing and reading SaveData.
// Compiled to an assembly named "Quibo", version 1.0.0.0, which is the library name the
// game writes, so that both sides resolve the same types.
//
//   write TEXT OUT           serialize the record described by TEXT
//   write-reordered TEXT OUT the same record with members reversed, markMask and flagID
//                            left out and extra members of many kinds added
//   write-other OUT          a stream whose root object is not a SaveData
//   dump FILE                deserialize FILE and print it as TEXT
//
// TEXT has one line per field, in declared order: "name value"; floats as 8 hex digits of
// their bits, bools 0/1, arrays "null" or "[a,b,c]".
using System;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Reflection;
using System.Runtime.Serialization;
using System.Runtime.Serialization.Formatters.Binary;
using System.Text;

[assembly: AssemblyVersion("1.0.0.0")]

public enum ItemType { None = 0, Glue, Torch, Hammer, Gun, Wing, Foot, Body, Stick, Antenna, Apple, Shell }

[Serializable]
public class SaveData {
    public float playerPositionX;
    public float playerPositionY;
    public bool[] bodyStates;
    public bool[] legStates;
    public ItemType[] itemTypes;
    public int wingState;
    public int shellCount;
    public bool isNewlyQuibo;
    public bool isRock1Dropped;
    public bool isRockGroupDropped;
    public bool isTailDropped;
    public bool firstHasBeenBroken;
    public bool[] targetStates;
    public bool[] vineGroupStates;
    public bool[] stoneStates;
    public bool[] itemPickerStates;
    public float[] itemPickerPositionsX;
    public float[] itemPickerPositionsY;
    public int flagID;
    public bool[] mapMask;
    public bool[] markMask;
    public int[] unlockedHints;
}

[Serializable]
public class Nested {
    public int[] numbers = { 7, 8 };
    public string label = "nested";
    public Nested inner;
}

[Serializable]
public class OtherRecord {
    public int value = 5;
}

// Writes a SaveData under the same class name, with its own choice of members.
[Serializable]
public class ReorderedSaveData : ISerializable {
    public SaveData data;
    public ReorderedSaveData(SaveData d) { data = d; }
    protected ReorderedSaveData(SerializationInfo info, StreamingContext context) { }
    public void GetObjectData(SerializationInfo info, StreamingContext context) {
        info.FullTypeName = "SaveData";
        info.AssemblyName = typeof(SaveData).Assembly.FullName;
        info.AddValue("extraText", "hello");
        info.AddValue("extraList", new object[] { 1, "x", null, null, null, 2.5, null });
        var nested = new Nested();
        nested.inner = new Nested();
        info.AddValue("extraNested", nested);
        info.AddValue("extraDate", new DateTime(2020, 1, 2, 3, 4, 5, DateTimeKind.Utc));
        info.AddValue("extraDecimal", 12.5m);
        info.AddValue("extraChar", '\u00e9');
        info.AddValue("extraLongs", new long[] { 1L, -2L });
        info.AddValue("extraStrings", new string[] { "a", null, "a" });
        var fields = Fixture.FieldNames;
        for (int i = fields.Length - 1; i >= 0; --i) {
            if (fields[i] == "markMask" || fields[i] == "flagID") continue;
            FieldInfo f = typeof(SaveData).GetField(fields[i]);
            info.AddValue(fields[i], f.GetValue(data), f.FieldType);
        }
    }
}

public static class Fixture {
    public static readonly string[] FieldNames = {
        "playerPositionX", "playerPositionY", "bodyStates", "legStates", "itemTypes", "wingState",
        "shellCount", "isNewlyQuibo", "isRock1Dropped", "isRockGroupDropped", "isTailDropped",
        "firstHasBeenBroken", "targetStates", "vineGroupStates", "stoneStates", "itemPickerStates",
        "itemPickerPositionsX", "itemPickerPositionsY", "flagID", "mapMask", "markMask", "unlockedHints" };

    static int Main(string[] args) {
        try {
            if (args.Length == 3 && args[0] == "write") return Write(FromText(File.ReadAllText(args[1])), args[2]);
            if (args.Length == 3 && args[0] == "write-reordered") return Write(new ReorderedSaveData(FromText(File.ReadAllText(args[1]))), args[2]);
            if (args.Length == 2 && args[0] == "write-other") return Write(new OtherRecord(), args[1]);
            if (args.Length == 2 && args[0] == "dump") {
                object root;
                using (var file = File.OpenRead(args[1])) root = new BinaryFormatter().Deserialize(file);
                var data = root as SaveData;
                if (data == null) {
                    Console.Error.WriteLine("the root object is a " + root.GetType());
                    return 1;
                }
                Console.Write(ToText(data));
                return 0;
            }
            Console.Error.WriteLine("usage: write TEXT OUT | write-reordered TEXT OUT | write-other OUT | dump FILE");
            return 2;
        } catch (Exception e) {
            Console.Error.WriteLine(e.ToString());
            return 1;
        }
    }

    static int Write(object root, string path) {
        using (var file = File.Create(path)) new BinaryFormatter().Serialize(file, root);
        return 0;
    }

    static string FloatText(float f) {
        return BitConverter.ToUInt32(BitConverter.GetBytes(f), 0).ToString("x8");
    }

    static float ParseFloat(string s) {
        return BitConverter.ToSingle(BitConverter.GetBytes(uint.Parse(s, NumberStyles.HexNumber)), 0);
    }

    static string ElementText(object e) {
        if (e is float) return FloatText((float)e);
        if (e is bool) return (bool)e ? "1" : "0";
        if (e is ItemType) return ((int)(ItemType)e).ToString(CultureInfo.InvariantCulture);
        return Convert.ToString(e, CultureInfo.InvariantCulture);
    }

    static object ParseElement(Type t, string s) {
        if (t == typeof(float)) return ParseFloat(s);
        if (t == typeof(bool)) return s == "1";
        if (t == typeof(ItemType)) return (ItemType)int.Parse(s, CultureInfo.InvariantCulture);
        return int.Parse(s, CultureInfo.InvariantCulture);
    }

    public static string ToText(SaveData data) {
        var text = new StringBuilder();
        foreach (string name in FieldNames) {
            object value = typeof(SaveData).GetField(name).GetValue(data);
            text.Append(name).Append(' ');
            if (value == null) {
                text.Append("null");
            } else if (value is Array) {
                var parts = new List<string>();
                foreach (object e in (Array)value) parts.Add(ElementText(e));
                text.Append('[').Append(string.Join(",", parts)).Append(']');
            } else {
                text.Append(ElementText(value));
            }
            text.Append('\n');
        }
        return text.ToString();
    }

    public static SaveData FromText(string text) {
        var data = new SaveData();
        foreach (string raw in text.Split('\n')) {
            string line = raw.Trim();
            if (line.Length == 0) continue;
            int space = line.IndexOf(' ');
            FieldInfo field = typeof(SaveData).GetField(line.Substring(0, space));
            string value = line.Substring(space + 1);
            if (value == "null") {
                field.SetValue(data, null);
            } else if (field.FieldType.IsArray) {
                Type element = field.FieldType.GetElementType();
                string body = value.Substring(1, value.Length - 2);
                string[] parts = body.Length == 0 ? new string[0] : body.Split(',');
                Array array = Array.CreateInstance(element, parts.Length);
                for (int i = 0; i < parts.Length; ++i) array.SetValue(ParseElement(element, parts[i]), i);
                field.SetValue(data, array);
            } else {
                field.SetValue(data, ParseElement(field.FieldType, value));
            }
        }
        return data;
    }
}
